#pragma once

#include <QFileDialog>
#include <QStringList>

// Qt's own file dialog choosing existing files and folders together. A double-click enters a folder; the accept
// button (or Return) chooses what is selected in the list, folders included. A folder path typed into the name
// field is entered, never chosen, so a typed path cannot seal a whole folder by surprise. The accept button keeps
// its label whatever is selected. Window-modal on its parent when opened with open(); `chosen` reports the
// absolute paths when the dialog is accepted.
class FilesAndFoldersDialog : public QFileDialog {
    Q_OBJECT
public:
    FilesAndFoldersDialog(const QString& acceptLabel, bool multiple, QWidget* parent = nullptr);

    QStringList chosenPaths() const { return m_chosen; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void chosen(const QStringList& paths);

private:
    void keepAcceptLabel();

    QString m_acceptLabel;
    QStringList m_chosen;
    bool m_selectedByTyping = false; // the last selection came from text typed into the name field
};
