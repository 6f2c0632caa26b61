#include "sealing/TarListing.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype blockSize = 512;
constexpr qint64 longestGathered = 1 << 20; // a longer name or pax header counts as damage

QByteArray field(const char* block, int offset, int size) {
    const char* start = block + offset;
    const void* end = std::memchr(start, '\0', size_t(size));
    return QByteArray(start, end ? qsizetype(static_cast<const char*>(end) - start) : size);
}

// A numeric header field: octal digits, or base-256 when the first byte has its high bit set.
qint64 number(const char* block, int offset, int size, bool& ok) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block + offset);
    qint64 value = 0;
    if (bytes[0] & 0x80) {
        for (int i = 1; i < size; ++i) {
            if (value > (std::numeric_limits<qint64>::max() >> 8)) {
                ok = false;
                return 0;
            }
            value = (value << 8) | bytes[i];
        }
        return value;
    }
    int i = 0;
    while (i < size && bytes[i] == ' ')
        ++i;
    for (; i < size && bytes[i] >= '0' && bytes[i] <= '7'; ++i) {
        if (value > (std::numeric_limits<qint64>::max() >> 3)) {
            ok = false;
            return 0;
        }
        value = value * 8 + (bytes[i] - '0');
    }
    return value;
}

bool checksumMatches(const char* block) {
    bool ok = true;
    const qint64 stored = number(block, 148, 8, ok);
    qint64 sum = 0;
    for (qsizetype i = 0; i < blockSize; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
    return ok && stored == sum;
}

qint64 rounded(qint64 size) {
    return (size + blockSize - 1) / blockSize * blockSize;
}

// The value of "path" in pax extended-header records ("<length> path=<value>\n").
QByteArray paxPath(const QByteArray& records) {
    qsizetype at = 0;
    while (at < records.size()) {
        const qsizetype space = records.indexOf(' ', at);
        bool ok = false;
        const qsizetype length = space < 0 ? 0 : records.mid(at, space - at).toLongLong(&ok);
        if (!ok || length <= 0 || at + length > records.size())
            return {};
        const QByteArray record = records.mid(space + 1, at + length - space - 2);
        if (record.startsWith("path="))
            return record.mid(5);
        at += length;
    }
    return {};
}

} // namespace

void TarListing::feed(const char* data, qsizetype size) {
    while (size > 0 && !m_ended && !m_damaged) {
        if (m_skip > 0) {
            const qsizetype step = qsizetype(qMin<qint64>(m_skip, size));
            m_skip -= step;
            data += step;
            size -= step;
            continue;
        }
        if (m_collect > 0) {
            const qsizetype step = qsizetype(qMin<qint64>(m_collect, size));
            m_data.append(data, step);
            m_collect -= step;
            data += step;
            size -= step;
            if (m_collect == 0) {
                if (m_collecting == 'L')
                    m_longName = field(m_data.constData(), 0, int(m_data.size()));
                else
                    m_paxPath = paxPath(m_data);
                m_data.clear();
                m_skip = m_padding;
            }
            continue;
        }
        const qsizetype step = qMin(blockSize - m_block.size(), size);
        m_block.append(data, step);
        data += step;
        size -= step;
        if (m_block.size() == blockSize) {
            header(m_block.constData());
            m_block.clear();
        }
    }
}

void TarListing::header(const char* block) {
    if (std::all_of(block, block + blockSize, [](char c) { return c == '\0'; })) {
        m_ended = true;
        return;
    }
    bool ok = true;
    const qint64 size = number(block, 124, 12, ok);
    if (!ok || !checksumMatches(block)) {
        m_damaged = true;
        return;
    }
    const char type = block[156];
    if (type == 'L' || type == 'x') {
        if (size > longestGathered) {
            m_damaged = true;
            return;
        }
        m_collecting = type;
        m_collect = size;
        m_padding = rounded(size) - size;
        return;
    }
    m_skip = rounded(size);
    if (type == 'g' || type == 'K')
        return; // global pax records, a long link target: no entry of their own
    QByteArray name;
    if (!m_longName.isEmpty())
        name = m_longName;
    else if (!m_paxPath.isEmpty())
        name = m_paxPath;
    else if (std::memcmp(block + 257, "ustar\0", 6) == 0 && block[345] != '\0')
        name = field(block, 345, 155) + '/' + field(block, 0, 100); // POSIX ustar: prefix and name
    else
        name = field(block, 0, 100);
    m_longName.clear();
    m_paxPath.clear();
    addName(std::move(name));
}

void TarListing::addName(QByteArray name) {
    for (;;) {
        if (name.startsWith('/'))
            name.remove(0, 1);
        else if (name.startsWith("./"))
            name.remove(0, 2);
        else
            break;
    }
    const qsizetype slash = name.indexOf('/');
    m_topNames.insert(slash < 0 ? name : name.left(slash));
}
