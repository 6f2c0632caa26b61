#include "platform/Keyring.h"

#include <libsecret/secret.h>

namespace Keyring {

namespace {

// Items of any schema carry these attributes, so the schema name is not matched.
const SecretSchema* legacySchema() {
    static const SecretSchema schema = {
        "com.ombrelian.quietkeep.Password",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

} // namespace

std::optional<QString> readPassword(const QString& service, const QString& account) {
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(legacySchema(), nullptr, &error, "service", serviceUtf8.constData(),
                                           "account", accountUtf8.constData(), nullptr);
    if (error)
        g_error_free(error);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    std::optional<QString> result;
    if (data && g_utf8_validate(data, gssize(length), nullptr))
        result = QString::fromUtf8(data, qsizetype(length));
    secret_value_unref(value);
    return result;
}

bool deletePassword(const QString& service, const QString& account) {
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError* error = nullptr;
    secret_password_clear_sync(legacySchema(), nullptr, &error, "service", serviceUtf8.constData(), "account",
                               accountUtf8.constData(), nullptr);
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

} // namespace Keyring
