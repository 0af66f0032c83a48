// The sanitizer runtime's defaults for every sanitized program of ours, tests and fuzz targets
// included; ASAN_OPTIONS given by hand still add to them.
//
// intercept_tls_get_addr=0: clang 14's runtime misreads some of glibc 2.36's blocks of dynamic
// thread-local storage (those of libraries loaded while the program runs, such as Qt's image
// format plugins), depending on where they happen to lie; LeakSanitizer's check at exit then
// crashes ("Tracer caught signal 11") instead of reporting. Our own code's thread-local
// storage is static, which it still scans.
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
