// What the module does when the C++ runtime gives up (an exception that no
// handler catches, a noexcept function that throws): it ends the process at
// once. The runtime's own default first writes the exception's type, demangled,
// to the standard error stream, which a host with windows does not have; it
// brings a demangler and the C runtime's formatted printing, with its
// floating-point conversions, into the DLL for that message alone. Defined
// here, the runtime's copy is never linked in.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
