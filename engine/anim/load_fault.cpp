/*
 * Keeps the first fault a reader meets and turns it into a stop only when asked. The setters write
 * while kind is none, so follow-on failures cannot hide the original cause. qload_fault_forward()
 * applies the same rule when it passes a record up to a caller.
 */
#include "engine/anim/load_fault.h"

#include "engine/app/log.h"

bool QLoadFault::set_assertion(const char* a_function, const char* a_expr, int32_t a_line)
{
    if (kind == none) {
        kind = assertion;
        // Only the pointers are stored, so the strings must outlive the record, as literals do.
        function = a_function;
        expr = a_expr;
        line = a_line;
    }
    return false;
}

bool QLoadFault::set_fatal(const char* a_text)
{
    if (kind == none) {
        kind = fatal;
        text = a_text;
    }
    return false;
}

bool QLoadFault::set_data_error()
{
    if (kind == none) {
        // Reported right here, and only if no earlier fault is held; stop_if_fatal() then has
        // nothing left to do for it.
        qerr_handle(QERR_DATA_FORMAT);
        kind = reported;
    }
    return false;
}

bool QLoadFault::set_reported()
{
    if (kind == none)
        kind = reported;
    return false;
}

void QLoadFault::stop_if_fatal(const char* a_file) const
{
    if (kind == assertion)
        qassert_fail(function, expr, line, "%s", a_file ? a_file : "");
    if (kind == fatal && a_file)
        qerr_fatal("%s\n%s\n", text, a_file);
    if (kind == fatal)
        qerr_fatal("%s", text);
}

void qload_fault_forward(const QLoadFault& a_fault, QLoadFault* a_caller)
{
    if (a_caller) {
        if (!a_caller->is_set())
            *a_caller = a_fault;
        return;
    }
    a_fault.stop_if_fatal();
}
