#include "fuzz/fuzz_drivers.hpp"

#include <optional>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.hpp"

namespace mqkit::fuzz {

void start_driver_fuzzing() { use_temporary_root(); }

int fuzz_driver(const DriverUnderTest& driver, const std::uint8_t* data, std::size_t size) {
    const auto parts = split_parts(data, size);
    const std::size_t first_file = driver.standard_input ? 1 : 0;
    for (std::size_t i = 0; i < driver.files.size(); ++i) {
        const std::size_t part = first_file + i;
        place_file(driver.files[i], part < parts.size() ? std::optional(parts[part]) : std::nullopt);
    }
    std::istringstream in(driver.standard_input ? std::string(parts[0]) : std::string());
    std::ostringstream out, err;
    const int status = driver.run({}, in, out, err);
    // 0 authenticated (or loaded), 1 not authenticated, 2 inputs unusable with
    // a message on standard error; the report below the temporary root can
    // always be written, so never 3.
    if (status < 0 || status > 2) __builtin_trap();
    if (status == 2 && err.str().empty()) __builtin_trap();
    return 0;
}

}  // namespace mqkit::fuzz
