#include "secrets/AuthPrompts.h"

namespace {
AuthPrompts* current = nullptr;
}

void AuthPrompts::install(AuthPrompts* prompts) {
    current = prompts;
}

AuthPrompts* AuthPrompts::installed() {
    return current;
}
