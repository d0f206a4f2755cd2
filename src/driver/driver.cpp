#include "driver/driver.hpp"

#include <iostream>

#include "common/messages.hpp"

namespace kx::driver {

void kalventrix_omp(Run& r) { (void)r; }

int main_program() {
    Run r(".");
    try {
        kalventrix_omp(r);
    } catch (const RunEnd&) {
        r.files.flush_all();
        return 0;
    } catch (const RunStop& s) {
        std::cout << ' ' << s.what() << '\n';
        if (r.files.has("flow.out") && r.out().is_open()) r.out().write(std::string(" ") + s.what());
        r.files.flush_all();
        return s.status == 0 ? 1 : s.status;
    }
    r.files.flush_all();
    return 0;
}

}  // namespace kx::driver
