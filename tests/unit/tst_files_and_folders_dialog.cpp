// The open dialog for files and folders together, on a real folder: what its accept button chooses, and what a
// typed path does.
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/onboarding/FilesAndFoldersDialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

const QString label = QStringLiteral("Seal with AES-256");

QPushButton* acceptButton(QFileDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open);
}

// Clicks the entries named `names` in the dialog's list (Ctrl-clicks after the first).
bool clickInList(QFileDialog& dialog, const QStringList& names) {
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    const QModelIndex root = list->rootIndex();
    if (!QTest::qWaitFor([&] { return list->model()->rowCount(root) >= 2; }, 5000))
        return false;
    int found = 0;
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
        const QModelIndex index = list->model()->index(row, 0, root);
        if (names.contains(index.data().toString())) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, found ? Qt::ControlModifier : Qt::NoModifier,
                              list->visualRect(index).center());
            ++found;
        }
    }
    return found == names.size();
}

} // namespace

class FilesAndFoldersDialogTest : public QObject {
    Q_OBJECT

    QString m_root;

private Q_SLOTS:
    void init() {
        m_root = TestEnvironment::freshDataHome() + QStringLiteral("/items");
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/Taxes")));
        TestFiles::writeOrFail(m_root + QStringLiteral("/notes.txt"), "notes");
    }

    void theAcceptButtonChoosesWhatIsSelected_data() {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("a folder") << false << QStringList{"Taxes"};
        QTest::newRow("a file") << false << QStringList{"notes.txt"};
        QTest::newRow("a folder and a file") << true << QStringList{"Taxes", "notes.txt"};
    }
    void theAcceptButtonChoosesWhatIsSelected() {
        QFETCH(bool, multiple);
        QFETCH(QStringList, selected);
        FilesAndFoldersDialog dialog(label, multiple);
        dialog.setDirectory(m_root);
        QSignalSpy chosen(&dialog, &FilesAndFoldersDialog::chosen);
        dialog.open();
        QVERIFY(clickInList(dialog, selected));
        // Qt calls the button "Open" for a folder; the label comes back.
        QTRY_COMPARE(acceptButton(dialog)->text(), label);
        QVERIFY(acceptButton(dialog)->isEnabled());

        acceptButton(dialog)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(chosen.size(), 1);
        QStringList expected;
        for (const QString& name : selected)
            expected << m_root + QLatin1Char('/') + name;
        QStringList paths = chosen.at(0).at(0).toStringList();
        paths.sort();
        expected.sort();
        QCOMPARE(paths, expected);
        QCOMPARE(dialog.chosenPaths().size(), selected.size());
    }

    void aTypedFolderIsEnteredNotChosen() {
        FilesAndFoldersDialog dialog(label, false);
        dialog.setDirectory(m_root);
        QSignalSpy chosen(&dialog, &FilesAndFoldersDialog::chosen);
        dialog.open();
        QVERIFY(clickInList(dialog, {QStringLiteral("notes.txt")})); // the list is loaded
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, m_root + QStringLiteral("/Taxes"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(QDir(dialog.directory()).absolutePath(), m_root + QStringLiteral("/Taxes"));
    }

    void nothingSelectedChoosesNothing() {
        FilesAndFoldersDialog dialog(label, false);
        dialog.setDirectory(m_root);
        QSignalSpy chosen(&dialog, &FilesAndFoldersDialog::chosen);
        dialog.open();
        QVERIFY(!acceptButton(dialog)->isEnabled());
        dialog.accept(); // Return with nothing selected
        QVERIFY(dialog.isVisible());
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(QDir(dialog.directory()).absolutePath(), m_root);
    }
};

QK_TEST_MAIN(FilesAndFoldersDialogTest)
#include "tst_files_and_folders_dialog.moc"
