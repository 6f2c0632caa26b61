#include "platform/PasswordCheck.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace PasswordCheck {

namespace {

constexpr char serviceName[] = "quietkeep";

struct Conversation {
    const char* user;
    const char* password;
};

// Answers PAM's prompts: the password for hidden ones, the user name for visible ones; messages are ignored.
int converse(int count, const struct pam_message** messages, struct pam_response** responses, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    const auto* conversation = static_cast<const Conversation*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const char* answer = nullptr;
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            answer = conversation->password;
            break;
        case PAM_PROMPT_ECHO_ON:
            answer = conversation->user;
            break;
        default:
            break;
        }
        if (answer && !(replies[i].resp = ::strdup(answer))) {
            for (int j = 0; j < i; ++j) {
                if (replies[j].resp) {
                    ::explicit_bzero(replies[j].resp, std::strlen(replies[j].resp));
                    std::free(replies[j].resp);
                }
            }
            std::free(replies);
            return PAM_BUF_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

Verdict verdictOf(int status) {
    switch (status) {
    case PAM_SUCCESS:
    case PAM_NEW_AUTHTOK_REQD: // the right password, only due for a change
        return Verdict::accepted;
    case PAM_AUTH_ERR:
    case PAM_USER_UNKNOWN:
    case PAM_CRED_INSUFFICIENT:
    case PAM_PERM_DENIED:
        return Verdict::rejected;
    default:
        return Verdict::error;
    }
}

} // namespace

QString currentUserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return {};
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty())
        ::explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString& text) {
    if (!text.isEmpty())
        ::explicit_bzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

Outcome checkLoginPassword(QByteArray& password) {
    const QByteArray user = currentUserName().toLocal8Bit();
    // QByteArray keeps its bytes NUL-terminated, so they serve as PAM's C string without a copy.
    Conversation conversation{user.constData(), password.constData()};
    const pam_conv conv{&converse, &conversation};
    pam_handle_t* handle = nullptr;
    int status = user.isEmpty() ? PAM_USER_UNKNOWN : pam_start(serviceName, user.constData(), &conv, &handle);
    if (status == PAM_SUCCESS) {
        status = pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
        if (status == PAM_SUCCESS)
            status = pam_acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
    }
    Outcome outcome{verdictOf(status), {}};
    if (outcome.verdict == Verdict::error)
        outcome.message = QString::fromLocal8Bit(pam_strerror(handle, status));
    if (handle)
        pam_end(handle, status);
    wipe(password);
    return outcome;
}

} // namespace PasswordCheck
