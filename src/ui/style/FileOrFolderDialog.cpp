#include "ui/style/FileOrFolderDialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

FileOrFolderDialog::FileOrFolderDialog(const QString& acceptLabel, QWidget* parent, bool multiple)
    : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);

    // Qt's own accept button turns into "Open" and enters a selected folder; ours chooses it.
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (buttons) {
        delete buttons->button(QDialogButtonBox::Open);
        m_accept = buttons->addButton(acceptLabel, QDialogButtonBox::AcceptRole);
    } else {
        setLabelText(QFileDialog::Accept, acceptLabel);
    }
    if (m_accept) {
        m_accept->setObjectName(QStringLiteral("acceptButton"));
        m_accept->setDefault(true);
    }
    m_name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    for (auto* view : findChildren<QAbstractItemView*>())
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    &FileOrFolderDialog::updateAcceptButton);
    if (m_name)
        connect(m_name, &QLineEdit::textChanged, this, &FileOrFolderDialog::updateAcceptButton);
    connect(this, &QFileDialog::directoryEntered, this, &FileOrFolderDialog::updateAcceptButton);
    updateAcceptButton();
}

QStringList FileOrFolderDialog::chosenPaths() const {
    QStringList paths;
    for (const QString& path : selectedFiles())
        paths << QFileInfo(path).absoluteFilePath();
    return paths;
}

void FileOrFolderDialog::updateAcceptButton() {
    if (!m_accept)
        return;
    const QStringList paths = chosenPaths();
    m_accept->setEnabled(!paths.isEmpty() && std::all_of(paths.cbegin(), paths.cend(),
                                                         [](const QString& path) { return QFileInfo::exists(path); }));
}

void FileOrFolderDialog::accept() {
    const QStringList paths = chosenPaths();
    if (paths.isEmpty())
        return;
    const QString typed = m_name ? m_name->text() : QString();
    if (paths.size() == 1 && typed.endsWith(QLatin1Char('/')) && QFileInfo(paths.first()).isDir()) {
        setDirectory(paths.first());
        m_name->clear();
        return;
    }
    if (!std::all_of(paths.cbegin(), paths.cend(), [](const QString& path) { return QFileInfo::exists(path); }))
        return;
    Q_EMIT pathsChosen(paths);
    QDialog::accept();
}
