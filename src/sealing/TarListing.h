#pragma once

#include <QByteArray>
#include <QSet>

// The names in a tar archive as it streams past (ustar, GNU long names, pax headers), read from its headers alone,
// so that what the archiver put in can be checked without a second pass.
class TarListing {
public:
    // The next bytes of the archive, in order.
    void feed(const char* data, qsizetype size);

    // The first component of every entry's name ("Photos" for "Photos/a.jpg", "./Photos/" and "Photos").
    const QSet<QByteArray>& topNames() const { return m_topNames; }
    // True once the end-of-archive block was seen and no header was damaged.
    bool isComplete() const { return m_ended && !m_damaged; }

private:
    void header(const char* block);
    void addName(QByteArray name);

    QByteArray m_block;    // a header being gathered
    qint64 m_skip = 0;     // data bytes still to pass over
    qint64 m_collect = 0;  // data bytes still to gather into m_data
    qint64 m_padding = 0;  // bytes up to the next block after the gathered data
    char m_collecting = 0; // the type of the entry whose data is gathered ('L' or 'x')
    QByteArray m_data;
    QByteArray m_longName; // from a GNU 'L' entry, for the next header
    QByteArray m_paxPath;  // from a pax 'x' entry, for the next header
    QSet<QByteArray> m_topNames;
    bool m_ended = false;
    bool m_damaged = false;
};
