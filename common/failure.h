#pragma once

#include <cerrno>

namespace kit {

// The cause of a call that has just failed: errno, or EIO when the call left
// none, as a short fwrite or a stream's error flag need not set it. A
// failure is never reported as "Success".
inline int failure_cause() { return errno != 0 ? errno : EIO; }

// For steps that are all made though one of them fails, such as closing
// every stream of a run: keeps the cause of the first failure.
class FirstFailure {
public:
    // Takes a step's outcome right after the step, while errno still holds
    // its cause; gives the outcome back.
    bool check(bool ok) {
        if (!ok) record(failure_cause());
        return ok;
    }
    // A failure whose cause is known already.
    void record(int cause) {
        if (cause_ == 0) cause_ = cause;
    }

    bool failed() const { return cause_ != 0; }
    int cause() const { return cause_; }

private:
    int cause_ = 0;
};

}  // namespace kit
