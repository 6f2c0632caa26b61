#include "ui/onboarding/FilesAndFoldersDialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

FilesAndFoldersDialog::FilesAndFoldersDialog(const QString& acceptLabel, bool multiple, QWidget* parent)
    : QFileDialog(parent), m_acceptLabel(acceptLabel) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    setLabelText(QFileDialog::Accept, acceptLabel);
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name))) {
            view->installEventFilter(this);
            view->viewport()->installEventFilter(this);
            // Qt names the button "Open" while a folder is selected; the label is put back once it has done so.
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    &FilesAndFoldersDialog::keepAcceptLabel, Qt::QueuedConnection);
        }
    }
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // Qt selects the entries that typed text names.
        connect(field, &QLineEdit::textEdited, this, [this] { m_selectedByTyping = true; });
        connect(field, &QLineEdit::textChanged, this, &FilesAndFoldersDialog::keepAcceptLabel, Qt::QueuedConnection);
    }
    connect(this, &QFileDialog::directoryEntered, this, &FilesAndFoldersDialog::keepAcceptLabel, Qt::QueuedConnection);
}

void FilesAndFoldersDialog::keepAcceptLabel() {
    const auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (accept && accept->text() != m_acceptLabel)
        accept->setText(m_acceptLabel);
}

bool FilesAndFoldersDialog::eventFilter(QObject* watched, QEvent* event) {
    // A click or a key in the list selects by itself.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
        m_selectedByTyping = false;
    return QFileDialog::eventFilter(watched, event);
}

void FilesAndFoldersDialog::accept() {
    QStringList paths = selectedFiles();
    const bool hasFolder =
        std::any_of(paths.cbegin(), paths.cend(), [](const QString& path) { return QFileInfo(path).isDir(); });
    if (!hasFolder) {
        // Files only: Qt's own checks, and QDialog::accept() when they exist.
        QFileDialog::accept();
        if (result() == QDialog::Accepted) {
            m_chosen = selectedFiles();
            Q_EMIT chosen(m_chosen);
        }
        return;
    }
    if (m_selectedByTyping) {
        QFileDialog::accept(); // a typed folder: Qt enters it
        return;
    }
    m_chosen = paths;
    QDialog::accept();
    Q_EMIT chosen(m_chosen);
}
