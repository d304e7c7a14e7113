// The Debian build of cpp-httplib is not instrumented: ThreadSanitizer misses the synchronisation
// inside it (such as the fast path of its static initialisation) and reports its own accesses as
// races. Reports about calls made from that library are left out; our code stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so.0.11\n";
}
