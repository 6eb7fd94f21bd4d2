# Our own code builds without warnings.
add_library (tq9_warnings INTERFACE)
target_compile_options (tq9_warnings INTERFACE -Wall -Wextra)
