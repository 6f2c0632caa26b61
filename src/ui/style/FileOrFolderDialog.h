#pragma once

#include <QFileDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;

// Qt's own file dialog (never the desktop's) adapted to choose files and folders together, several at once unless
// `multiple` is off: a folder selected in the list, or named in the file name field, is chosen like a file instead
// of being entered. Double-clicking a folder enters it, and a typed path that ends in "/" goes there. The accept
// button reads
// `acceptLabel` and is enabled while everything chosen exists.
//
// A window-modal child of `parent`: connect pathsChosen and open it with open(); it deletes itself once closed.
class FileOrFolderDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit FileOrFolderDialog(const QString& acceptLabel, QWidget* parent = nullptr, bool multiple = true);

    // The absolute paths of what is chosen at the moment.
    QStringList chosenPaths() const;
    QPushButton* acceptButton() const { return m_accept; }

public Q_SLOTS:
    void accept() override;

Q_SIGNALS:
    // The dialog was accepted with these paths, in the order they were chosen or named.
    void pathsChosen(const QStringList& paths);

private:
    void updateAcceptButton();

    QPushButton* m_accept = nullptr;
    QLineEdit* m_name = nullptr;
};
