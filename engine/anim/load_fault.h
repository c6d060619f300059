// Why an animation or background reader gave up. The readers never stop the program
// themselves: they describe the failed check here and return, so they can be run over any
// bytes. Entry points called without a fault record make the stop the format calls for.
#pragma once

#include <cstdint>

struct QLoadFault {
    enum Kind : int32_t {
        none = 0,
        assertion, // a fatal assertion: function, expression and line
        fatal,     // a fatal message: text
        reported,  // already reported (data-format error or a size report); the load just fails
    };

    Kind kind = none;
    const char* function = nullptr;
    const char* expr = nullptr;
    int32_t line = 0;
    const char* text = nullptr;

    bool is_set() const { return kind != none; }
    // Records a failed assertion (the first fault wins); always false, for "return fail(...)".
    bool set_assertion(const char* a_function, const char* a_expr, int32_t a_line);
    bool set_fatal(const char* a_text);
    // Reports the data-format error and records that the load failed.
    bool set_data_error();
    bool set_reported();
    // Makes the stop a fatal fault calls for; does nothing for none and reported faults. A
    // caller that knows the file gives its name, and the stop names it: as the assertion's
    // information, or on a line of its own below the fatal text.
    void stop_if_fatal(const char* a_file = nullptr) const;
};

// Hands a fault to the caller that asked for it, or stops here when it is fatal and the
// caller gave no record.
void qload_fault_forward(const QLoadFault& a_fault, QLoadFault* a_caller);
