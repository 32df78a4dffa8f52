/*
 * Opens a pseudo terminal and reads at its master end what programs write to the other end. The
 * constructor sets held_ only after every step has succeeded, so opened() tells whether the
 * reading methods can be used.
 */
#include "support/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    int held = open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios mode;
    if (held < 0 || tcgetattr(held, &mode) != 0) return;
    // Raw mode, so the terminal passes CR LF on unchanged.
    cfmakeraw(&mode);
    if (tcsetattr(held, TCSANOW, &mode) != 0) {
        close(held);
        return;
    }
    held_ = held;
}

PseudoTerminal::~PseudoTerminal() {
    if (held_ >= 0) close(held_);
    if (master_ >= 0) close(master_);
}

std::string PseudoTerminal::drain() {
    std::string got;
    pollfd ready{master_, POLLIN, 0};
    // The first bytes may take a second; after that a pause of 50 ms ends the collecting.
    while (poll(&ready, 1, got.empty() ? 1000 : 50) > 0) {
        char chunk[256];
        ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

bool PseudoTerminal::waitFor(std::string& shown, const std::string& text) {
    pollfd ready{master_, POLLIN, 0};
    // Text already in `shown` counts, so a match left from an earlier call returns at once.
    while (shown.find(text) == std::string::npos) {
        // Each arrival starts a new wait of two seconds, so steady output without the text can
        // take longer in all.
        if (poll(&ready, 1, 2000) <= 0) return false;
        char chunk[256];
        ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) return false;
        shown.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}
