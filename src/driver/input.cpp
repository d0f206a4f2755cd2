/*
 * Reads the flow input one keyword at a time and passes each block to its own reader. The loop in
 * input first sets starting values, then looks up the first five columns of a record and calls the
 * matching reader, which takes its block's records from the shared Reader and leaves its results
 * in r.drv. Records with unknown keywords are kept as comments. ENDCY or ENDFI prints them,
 * resolves the INDOM entries and ends the loop. Blocks see what earlier ones stored, so MULTI has
 * to precede PARAM, DIFFU and INCON when it changes the dimensions they use.
 */
#include "driver/input.hpp"

#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/input_blocks.hpp"
#include "driver/meshm.hpp"

namespace kx::driver {

namespace inp {

// The comparison is exact over five characters. Lower case does not match, and the four-letter
// keywords FOFT, GOFT and COFT need their trailing blank.
i64 keyword_index(std::string_view kw) {
    for (int k = 0; k < 26; ++k)
        if (kw == KEYWORDS[k]) return k + 1;
    return 27;
}

// The test is on columns 1-5 alone, so a real entry spelled like a keyword is refused too: an
// element named TIMES cannot stand in a list.
void not_a_keyword(const Rec& rec, std::string_view block) {
    const std::string kw = fmt::field(rec.text, 1, 5);
    if (keyword_index(kw) == 27) return;
    input_error(FLOW_INP, rec.line, "columns 1-5", "'" + kw + "' is a keyword; the blank record that ends the " +
                                                       std::string(block) + " block is missing before it");
}

// Has to run again whenever NK, NEQ, NPH or NB changes. With NK = 3, NEQ = 4, NPH = 3 and NB = 6
// it gives nk1 = 4, n_states = 5, phase_words = 9, neq_x2_plus1 = 9 and nsec = 3 * 9 + 2 = 29, or
// 30 when eos_indicator is 11.
void derived_dimensions(Run& r) {
    auto& nn = r.drv.nn;
    nn.nk1 = nn.nk + 1;
    nn.n_states = nn.neq + 1;
    nn.phase_words = nn.nb + nn.nk;
    nn.neq_x2_plus1 = 2 * nn.neq + 1;
    nn.nsec = nn.nph * nn.phase_words + (r.drv.eos_indicator == 11 ? 3 : 2);
}

void open_series_file(Run& r, const std::string& name) {
    RecordFile& f = r.files.get(name);
    if (!f.is_open()) f.open();
    f.rewind();
}

namespace {

// A block may be absent from the input, so the flags and counts that block readers set or raise
// get known values here first.
void start_of_reading(Run& r) {
    auto& d = r.drv;
    r.vers.call("INPUT", "INPUT      1.0      21 December 2026", "READ ALL DATA PROVIDED THROUGH FILE *INPUT*");
    d.mop_react.mopr.fill(0);
    // These two defaults hold just for an input without a REACT block, since react overwrites
    // entries 1 to 30.
    d.mop_react.mopr[1] = 2;
    d.mop_react.mopr[4] = 1;
    d.fgt3.ncoft = 0;
    d.tim.n_print = 0;
    d.tim.deltmx = 0.0;
    d.defini.fill(0.0);
    d.plotting.format = d.plotting.nx = d.plotting.ny = d.plotting.nz = 0;
    d.fgt1.nfoft = 0;
    d.fgt1.ngoft = 0;
    d.dtdmn.w1 = 0;
    d.solvr1.have_solvr = 0;
    d.dx.start = 0;
    d.v.skip = 0;
    d.poiseu.nlines = 0;
    d.dipa1 = 0;
    d.inp.indom.clear();
    d.inp.elem_records = 0;
    d.rpcap.def_irp = 5;
    d.rpcap.def_pcap_type = 1;
    d.rpcap.def_pcap[1] = 0.0;
    d.rpcap.def_pcap[2] = 0.0;
    d.rpcap.def_pcap[3] = 1.0;
    // Uses the NK, NEQ, NPH and NB present on entry, so that PARAM can size its fourth record even
    // when no MULTI block comes before it.
    derived_dimensions(r);
    d.nnn.nk_init = d.nn.nk;
    d.nnn.nvar_init = d.nn.nk + 1;
    // A flow input without a PARAM block still gets the PARAM defaults.
    param_defaults(r);
}

void endfi_message(Run& r) {
    RecordFile& out = r.out();
    out.write("");
    out.write(" HAVE READ KEYWORD *ENDFI* IN FILE INPUT --- BYPASS FLOW SIMULATION   " + std::string(62, '*'));
    out.write(" OPTIONAL  PRINTOUT OF INPUT DATA (FOR MOP(7).NE.0) IS AVAILABLE");
    // Reading still ends in the normal way after ENDFI; a skip above zero carries the request to
    // bypass the simulation.
    r.drv.v.skip += 1;
}

void comment_box(Run& r) {
    const auto& st = r.drv.inp;
    if (st.comment_count == 0) return;
    RecordFile& out = r.out();
    const std::string ind(23, ' ');
    const std::string stars(86, '*');
    // Each row of the box is 86 wide. A comment row reaches that as 3 + 80 + 3, which is why
    // keep_comment stores 80 columns.
    const std::string empty = "*" + std::string(84, ' ') + "*";
    out.write(std::string(1, r.drv.ff));
    out.write(ind + stars);
    out.write(ind + empty);
    out.write(ind + "*" + std::string(5, ' ') + "Comments in Input Data (have encountered" +
              fmt::I(st.comment_count, 4) + " records with unknown keywords)" + std::string(4, ' ') + "*");
    out.write(ind + "*" + std::string(30, ' ') + "(print up to 50 of them)" + std::string(30, ' ') + "*");
    out.write(ind + empty);
    out.write(ind + stars);
    out.write(ind + empty);
    const i64 shown = st.comment_count < MAX_COMMENTS ? st.comment_count : MAX_COMMENTS;
    for (i64 i = 1; i <= shown; ++i) out.write(ind + "*  " + st.comments[static_cast<std::size_t>(i)] + "  *");
    out.write(ind + empty);
    out.write(ind + stars);
}

void keep_comment(Run& r, const Rec& rec) {
    auto& st = r.drv.inp;
    // Counting goes on after the store is full, so the box can report the true total while
    // printing just the records kept.
    st.comment_count += 1;
    if (st.comment_count <= MAX_COMMENTS)
        st.comments[static_cast<std::size_t>(st.comment_count)] = fmt::field(rec.text, 1, 80);
}

}  // namespace
}  // namespace inp

void input(Run& r) {
    using namespace inp;
    start_of_reading(r);
    Reader rd(r);
    while (true) {
        // Keyword records are read without a width check: their rest is ignored.
        const Rec rec = rd.next("keyword record (the input ends without ENDCY or ENDFI)", 0);
        const i64 k = keyword_index(fmt::field(rec.text, 1, 5));
        // Holds the keyword number for the moment; diffu later puts a component number in the same
        // word.
        r.drv.dx.work = k;
        switch (k) {
        case 1: param(r, rd); break;
        case 2: eleme(r, rd); break;
        case 3: conne(r, rd); break;
        case 4: gener(r, rd); break;
        case 5: incon(r, rd); break;
        case 6: r.drv.dx.start = 1; break;
        // RESTA needs no action here, but its own case keeps it from being listed as an unknown
        // keyword.
        case 7: break;
        case 8:
        case 9:
            if (k == 9) endfi_message(r);
            comment_box(r);
            // Left until the closing keyword so that it works on the whole input, whatever the
            // order of the blocks.
            resolve_indom(r);
            return;
        case 10: rocks(r, rd); break;
        case 11: multi(r, rd); break;
        case 12: times(r, rd); break;
        case 13: selec(r, rd); break;
        case 14: rpcap(r, rd); break;
        case 15: meshm(r); break;
        case 16: indom(r, rd); break;
        case 17: r.drv.v.vers_switch = 0; break;
        case 18: foft(r, rd); break;
        case 19: goft(r, rd); break;
        case 20: diffu(r, rd); break;
        case 21: coft(r, rd); break;
        case 22: chemp(r, rd); break;
        case 23: solvr(r, rd); break;
        case 24: react(r, rd); break;
        case 25: outpt(r, rd); break;
        case 26: poise(r, rd); break;
        // A misspelt keyword also lands here, and the records of its block are then looked up as
        // keywords one by one.
        default: keep_comment(r, rec); break;
        }
    }
}

}  // namespace kx::driver
