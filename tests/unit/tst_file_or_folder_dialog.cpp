// The open dialog for files and folders together, on a real folder: what its accept button chooses, one or several,
// and what a typed path does.
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/style/FileOrFolderDialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace {

const QString label = QStringLiteral("Seal with AES-256");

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

class FileOrFolderDialogTest : public QObject {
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
        QPointer<FileOrFolderDialog> dialog = new FileOrFolderDialog(label, nullptr, multiple);
        dialog->setDirectory(m_root);
        QSignalSpy chosen(dialog.data(), &FileOrFolderDialog::pathsChosen);
        dialog->open();
        QVERIFY(clickInList(*dialog, selected));
        // Qt would call its button "Open" for a folder and enter it; ours keeps its label and chooses it.
        QTRY_COMPARE(dialog->acceptButton()->text(), label);
        QVERIFY(dialog->acceptButton()->isEnabled());
        QCOMPARE(dialog->chosenPaths().size(), selected.size());

        dialog->acceptButton()->click();
        QTRY_VERIFY(!dialog); // closed and deleted
        QCOMPARE(chosen.size(), 1);
        QStringList expected;
        for (const QString& name : selected)
            expected << m_root + QLatin1Char('/') + name;
        QStringList paths = chosen.at(0).at(0).toStringList();
        paths.sort();
        expected.sort();
        QCOMPARE(paths, expected);
    }

    // A typed folder path ending in "/" is entered; without it the folder is chosen.
    void aTypedFolder_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("entered");
        QTest::newRow("with a slash") << QStringLiteral("/Taxes/") << true;
        QTest::newRow("without") << QStringLiteral("/Taxes") << false;
    }
    void aTypedFolder() {
        QFETCH(QString, typed);
        QFETCH(bool, entered);
        QPointer<FileOrFolderDialog> dialog = new FileOrFolderDialog(label, nullptr, false);
        dialog->setDirectory(m_root);
        QSignalSpy chosen(dialog.data(), &FileOrFolderDialog::pathsChosen);
        dialog->open();
        QVERIFY(clickInList(*dialog, {QStringLiteral("notes.txt")})); // the list is loaded
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, m_root + typed);
        QTest::keyClick(field, Qt::Key_Return);
        if (entered) {
            QVERIFY(dialog && dialog->isVisible());
            QCOMPARE(chosen.size(), 0);
            QCOMPARE(QDir(dialog->directory()).absolutePath(), m_root + QStringLiteral("/Taxes"));
            delete dialog;
        } else {
            QTRY_VERIFY(!dialog);
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.at(0).at(0).toStringList(), QStringList{m_root + QStringLiteral("/Taxes")});
        }
    }

    void nothingSelectedChoosesNothing() {
        FileOrFolderDialog dialog(label, nullptr, false);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.setDirectory(m_root);
        QSignalSpy chosen(&dialog, &FileOrFolderDialog::pathsChosen);
        dialog.open();
        QVERIFY(!dialog.acceptButton()->isEnabled());
        dialog.accept(); // Return with nothing selected
        QVERIFY(dialog.isVisible());
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(QDir(dialog.directory()).absolutePath(), m_root);
    }
};

QK_TEST_MAIN(FileOrFolderDialogTest)
#include "tst_file_or_folder_dialog.moc"
