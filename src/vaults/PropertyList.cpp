#include "vaults/PropertyList.h"

#include <limits>

namespace PropertyList {

namespace {
plist_t entry(plist_t dict, const char* key, plist_type type) {
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return nullptr;
    plist_t item = plist_dict_get_item(dict, key);
    return item && plist_get_node_type(item) == type ? item : nullptr;
}
} // namespace

Node parse(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max())
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    return Node(root);
}

QByteArray toXml(plist_t node) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

Node dictionary() {
    return Node(plist_new_dict());
}

Node array() {
    return Node(plist_new_array());
}

void set(plist_t dict, const char* key, Node value) {
    plist_dict_set_item(dict, key, value.release());
}

void set(plist_t dict, const char* key, const QString& text) {
    plist_dict_set_item(dict, key, plist_new_string(text.toUtf8().constData()));
}

void set(plist_t dict, const char* key, quint64 number) {
    plist_dict_set_item(dict, key, plist_new_uint(number));
}

void append(plist_t list, Node value) {
    plist_array_append_item(list, value.release());
}

std::optional<QString> text(plist_t dict, const char* key) {
    plist_t item = entry(dict, key, PLIST_STRING);
    if (!item)
        return std::nullopt;
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(item, &length);
    return QString::fromUtf8(value, qsizetype(length));
}

std::optional<quint64> number(plist_t dict, const char* key) {
    plist_t item = entry(dict, key, PLIST_UINT);
    if (!item)
        return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(item, &value);
    return quint64(value);
}

std::optional<QList<plist_t>> dictionaries(plist_t dict, const char* key) {
    plist_t list = entry(dict, key, PLIST_ARRAY);
    if (!list)
        return std::nullopt;
    QList<plist_t> elements;
    const uint32_t count = plist_array_get_size(list);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t element = plist_array_get_item(list, i);
        if (!element || plist_get_node_type(element) != PLIST_DICT)
            return std::nullopt;
        elements.append(element);
    }
    return elements;
}

} // namespace PropertyList
