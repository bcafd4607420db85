// libmqkit.so takes its code whole from the static libraries
// (cmake/install.cmake); a shared library needs one source of its own.
