#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

// The disk-image operations behind quietkeep-diskimage. A bundle "<name>.sparsebundle" is a folder holding the
// gocryptfs cipher folder "data" and the metadata file "volume.plist" (volume name and capacity). Volumes mount
// under "<runtime dir>/Quietkeep/Volumes/<volume name>"; attach, detach and info count a gocryptfs mount as a volume
// only when this user made it below that folder. Image paths are reported with every link resolved.
namespace DiskImage {

// A failure reported on standard error as one line; the tool then exits with status 1.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

inline constexpr const char* bundleSuffix = ".sparsebundle";
inline constexpr const char* cipherFolderName = "data";
inline constexpr const char* metadataFileName = "volume.plist";

struct Attached {
    QString imagePath; // the bundle, or the cipher folder of a gocryptfs volume that is not in a bundle
    QString mountPoint;
    QString volumeName; // empty when unknown
};

// Reads the passphrase from standard input: everything up to the end, less one final line feed; one line only.
QByteArray readPassphrase();

void create(const QString& bundlePath, const QString& volumeName, quint64 sizeBytes, const QByteArray& passphrase);
Attached attach(const QString& bundlePath, const QByteArray& passphrase);
void detach(const QString& mountPoint, bool force);
QList<Attached> info();

// "-size" values: a whole number followed by b, k, m, g or t (powers of 1024). Throws ToolError.
quint64 parseSize(const QString& text);

// The folder name a volume mounts on: "/" and control characters become "-"; "", "." and ".." become "Untitled".
QString volumeFolderName(const QString& volumeName);
// "<runtime dir>/Quietkeep/Volumes".
QString volumesFolder();
// The bundle holding `cipherFolder`, or `cipherFolder` itself when it is not a bundle's.
QString imagePathForCipherFolder(const QString& cipherFolder);

QByteArray attachPlist(const Attached& attached);
QByteArray infoPlist(const QList<Attached>& images);

} // namespace DiskImage
