// How the C++ runtime's containers, strings and callables report a misuse or
// a failed allocation inside the module. The runtime's own helpers throw its
// string-carrying exception classes (std::length_error and the like), whose
// copy-on-write message strings bring a second copy of the whole string code,
// the random-device support beside it and their unwind data into the DLL for
// the message alone. Defined here, the runtime's copies are never linked in;
// these throw the same kinds of failure: std::bad_alloc and its kin for a
// request that cannot be met, and a small exception that carries the
// runtime's message for the rest. Every COM method turns either into a failed
// HRESULT, as before.
#include <exception>
#include <new>
#include <typeinfo>

namespace nubelo::component {
namespace {

class RuntimeFault final : public std::exception {
public:
    explicit RuntimeFault(const char* what) noexcept : what_(what ? what : "C++ runtime error") {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;  // the runtime's messages are string literals
};

}  // namespace
}  // namespace nubelo::component

namespace std {

using nubelo::component::RuntimeFault;

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* what) { throw RuntimeFault(what); }
void __throw_domain_error(const char* what) { throw RuntimeFault(what); }
void __throw_invalid_argument(const char* what) { throw RuntimeFault(what); }
void __throw_length_error(const char* what) { throw RuntimeFault(what); }
void __throw_out_of_range(const char* what) { throw RuntimeFault(what); }
// The format's arguments are left out: the message names the failure.
void __throw_out_of_range_fmt(const char* format, ...) { throw RuntimeFault(format); }
void __throw_runtime_error(const char* what) { throw RuntimeFault(what); }
void __throw_range_error(const char* what) { throw RuntimeFault(what); }
void __throw_overflow_error(const char* what) { throw RuntimeFault(what); }
void __throw_underflow_error(const char* what) { throw RuntimeFault(what); }

}  // namespace std
