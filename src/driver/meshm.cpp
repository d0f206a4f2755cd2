/*
 * Runs the mesh generators asked for in the input, one labelled sub-block after another, until a
 * blank label ends the work. For a known label it prints a banner and calls the radial,
 * rectilinear or MINC routines, which read their own records from the same input. A generator must
 * therefore stop reading exactly at the end of its data, or the next record would be taken for a
 * label. An unknown label stops the run.
 */
#include "driver/meshm.hpp"

#include "common/messages.hpp"
#include "driver/mesh_names.hpp"

namespace kx::driver {

namespace {

using mesh::print;

void banner(Run& r, int lead, std::string_view t1, std::string_view t2, int trail) {
    print(r, std::string(1, r.drv.ff));
    print(r, mesh::stars_line());
    print(r, " *" + std::string(static_cast<std::size_t>(lead), ' ') + std::string(t1) + std::string(t2) +
                 std::string(static_cast<std::size_t>(trail), ' ') + "*");
    print(r, mesh::stars_line());
}

void open_minc(Run& r) {
    RecordFile& f = r.files.get("MINC");
    // The file may still be open from an earlier MINC sub-block; it then counts as existing and is
    // not opened a second time.
    if (f.is_open() || RecordFile::exists(r.files.path("MINC"))) {
        print(r, " FILE *MINC* EXISTS --- OPEN AS AN OLD FILE");
        if (!f.is_open()) f.open_old();
    } else {
        print(r, " FILE *MINC* DOES NOT EXIST --- OPEN AS A NEW FILE");
        f.open_new();
    }
}

}  // namespace

void meshm(Run& r) {
    r.vers.call("meshm", "MESHM      1.0   21 December 2026",
                "EXECUTIVE ROUTINE FOR INTERNAL MESH GENERATION (GRIDSMITH)");
    // Must be set before the first banner, which prints this character to start a new page.
    r.drv.ff = '\f';
    static constexpr std::string_view labels[6] = {"RZ2D ", "RZ2DL", "XYZ  ", "PATTY", "MINC ", "     "};
    for (;;) {
        const mesh::Rec rec = mesh::next_input(r, "MESHM block label (columns 1-5)");
        const std::string label = mesh::cols(rec, 1, 5);
        int index = 0;
        // Labels are compared with all five characters, trailing blanks included, which keeps
        // "RZ2D " apart from "RZ2DL". No match leaves index 0 and ends in the default branch.
        for (int k = 0; k < 6; ++k)
            if (label == labels[k]) {
                index = k + 1;
                break;
            }
        switch (index) {
            case 1:
            case 2:
                banner(r, 20, "GRIDSMITH - RZ2D: GENERATE 2-D R-Z", " MESH", 70);
                rz2d(r);
                // The index doubles as the ordering: 1 for RZ2D, 2 for RZ2DL. Moving these labels
                // in the table would change the element order.
                wrz2d(r, index);
                break;
            case 3:
                banner(r, 20, "GRIDSMITH - XYZ: GENERATE 1, 2, OR", " 3-D CARTESIAN MESH", 56);
                gxyz(r);
                break;
            case 4:
                break;
            case 5:
                ++r.drv.mmc.minc_count;
                banner(r, 18, "GRIDSMITH - MINC: GENERATE MULTIPLE",
                       " INTERACTING CONTINUA MESH FOR FRACTURED MEDIUM", 29);
                print(r, "");
                open_minc(r);
                minc(r);
                break;
            case 6:
                print(r, "");
                print(r, mesh::stars_line());
                print(r, "");
                print(r, " MESH GENERATION COMPLETE --- EXIT FROM MODULE *GRIDSMITH*");
                print(r, "");
                return;
            default:
                stop("GRIDSMITH HAS READ UNKNOWN BLOCK LABEL " + label + "  ---  STOP EXECUTION");
        }
    }
}

}  // namespace kx::driver
