#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <plist/plist.h>

#include <memory>
#include <optional>

// Small owning helpers over libplist's C API (XML and binary property lists). Shared by the folder vault service,
// which reads the disk-image tool's output, and the tool itself, which writes it.
namespace PropertyList {

struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<std::remove_pointer_t<plist_t>, NodeDeleter>;

// Parses XML or binary property-list bytes; null when they do not parse.
Node parse(const QByteArray& bytes);
QByteArray toXml(plist_t node);

Node dictionary();
Node array();
// `dict` / `list` take over `value`.
void set(plist_t dict, const char* key, Node value);
void set(plist_t dict, const char* key, const QString& text);
void set(plist_t dict, const char* key, quint64 number);
void append(plist_t list, Node value);

// `dict[key]` when `dict` is a dictionary and the entry has that type; otherwise nothing.
std::optional<QString> text(plist_t dict, const char* key);
std::optional<quint64> number(plist_t dict, const char* key);
// The elements of the list `dict[key]` when every one of them is a dictionary (borrowed from `dict`).
std::optional<QList<plist_t>> dictionaries(plist_t dict, const char* key);

} // namespace PropertyList
