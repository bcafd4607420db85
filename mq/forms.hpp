#pragma once
// The vocabulary of public keys: their structures, the table core's forms
// (a structure in one array layout), and the words that name both on command
// lines and in result files. Each is one row of a table below; every program
// takes its words, lists and checks from these rows.
//
// Two structures come from a linear recurring sequence and have distinct
// words; the old word "lrs" stays accepted with the meaning each program gave
// it:
//   lrs-geometric   each polynomial's vinegar region is the run 1, g, g^2, ...
//                   of its own g (the verification benchmarks' "LRS" keys;
//                   "lrs" in verifybench menus and mqbench verify --form)
//   lrs-recurrence  the rows 0 .. (n-1)/2 continue their columns by a shared
//                   connection polynomial (the signer's and the file tools'
//                   LRS keys; "lrs" in mqkeygen and mqbench sign --structure)
//
// Two more are seed-expanded (mq/seed_regions.hpp): "seeded", every region from a
// public seed; "cyclic-seeded", each layer's one region run from the seed and
// the others rotated as in the cyclic structure.
//
// A new form is a value of Form, a row of kForms, its generator and verifier
// as a row of key_forms<F>() (mq/key_forms.hpp) and its packer as a row of
// engine/pack.cpp's table; nothing else names it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "mq/seed_expander.hpp"
#include "mq/shape.hpp"
#include "mq/structure.hpp"

namespace mqkit::mq {

enum class Structure { plain, cyclic, geometric, recurrence, seeded, cyclic_seeded };

// A structure in the table core's arrays. The seeded forms are the matrix
// form and the cyclic form with each layer's region drawn from a seed
// (mq/seed_regions.hpp); the expander that draws it is named apart (mq::Expander).
// The numbers are the forms' identities, not menu numbers (FormRow::menu).
enum class Form {
    standard = 1,
    alternative = 2,
    cyclic = 3,
    geometric = 4,
    seeded = 5,
    cyclic_seeded = 6,
#ifdef MQKIT_TEST_FORMS
    // Built only into tests/engine/test_added_form.cpp, which shows what a new
    // form takes: a copy of the cyclic form under its own name, and a form
    // with a row here alone (no verifier, no packer).
    cyclic_copy = 100,
    unpacked = 101,
#endif
};

// Orders of the fields that offer a form or a parameter set; 0 fills.
using FieldOrders = std::array<int, 3>;
constexpr bool offers(const FieldOrders& fields, int order) {
    for (const int f : fields)
        if (f != 0 && f == order) return true;
    return false;
}

// The row with this word, else the one with this alias; nullptr for neither.
template <class Row>
constexpr const Row* row_named(std::span<const Row> rows, std::string_view word) {
    for (const Row& row : rows)
        if (word == row.word) return &row;
    for (const Row& row : rows)
        if (row.alias != nullptr && word == row.alias) return &row;
    return nullptr;
}

// The word an alias stands for; nullptr for a word that is no row's alias.
template <class Row>
constexpr const char* alias_for(std::span<const Row> rows, std::string_view word) {
    const Row* row = row_named(rows, word);
    return row != nullptr && word != row->word ? row->word : nullptr;
}

// ---------------------------------------------------------------------------
// Structures

struct StructureRow {
    Structure structure;
    const char* word;   // on command lines and in results
    const char* alias;  // also read where a structure is named (nullptr: none)
    const char* bench_name;  // its part of sign_benchmarks' names
    bool signer;        // the signer makes keys of it (mqkeygen, mqbench sign)
    bool seeded;        // its regions come from a public seed (it takes --expander)
    bool repeats;       // parts of a key follow others by its rule (rotated runs, geometric runs, recurrences)
    bool sign_default;  // measured by mqbench sign without --structure
};

// In the order the signer's lists name them.
inline constexpr StructureRow kStructures[] = {
    //                                                         signer seeded repeats sign_default
    {Structure::plain, "plain", nullptr, "plain", true, false, false, true},
    {Structure::cyclic, "cyclic", nullptr, "cyclic", true, false, true, true},
    {Structure::geometric, "lrs-geometric", nullptr, "lrs-geometric", false, false, true, false},
    {Structure::recurrence, "lrs-recurrence", "lrs", "lrs", true, false, true, true},
    {Structure::seeded, "seeded", nullptr, "seeded", true, true, false, false},
    {Structure::cyclic_seeded, "cyclic-seeded", nullptr, "cyclic-seeded", true, true, true, false},
};

constexpr std::span<const StructureRow> structures() { return kStructures; }

// The row of a structure; nullptr for a value without one.
constexpr const StructureRow* structure_row(Structure structure) {
    for (const StructureRow& row : kStructures)
        if (row.structure == structure) return &row;
    return nullptr;
}

// "plain", "cyclic", "lrs-geometric", "lrs-recurrence", "seeded", "cyclic-seeded".
constexpr const char* structure_word(Structure structure) {
    const StructureRow* row = structure_row(structure);
    return row != nullptr ? row->word : "";
}

constexpr bool is_seeded(Structure structure) {
    const StructureRow* row = structure_row(structure);
    return row != nullptr && row->seeded;
}

// Structures by word or alias; "lrs" is the recurrence, as the signer has always read it.
constexpr std::optional<Structure> structure_named(std::string_view word) {
    const StructureRow* row = row_named(structures(), word);
    return row != nullptr ? std::optional<Structure>(row->structure) : std::nullopt;
}

// ---------------------------------------------------------------------------
// Bytes a key of a form stores (one per field element, padding not
// counted): what its structure does not determine.

namespace stored_bytes {

constexpr std::uint64_t triangle(const Shape& p) {
    const std::uint64_t n = static_cast<std::uint64_t>(p.n);
    return n * (n + 1) / 2;
}
constexpr std::uint64_t run(long long rows, long long end) {
    return static_cast<std::uint64_t>(region_run_length(rows, end));
}
constexpr std::uint64_t count(int x) { return static_cast<std::uint64_t>(x); }

constexpr std::uint64_t rows(const Shape& p) { return count(p.m) * count(p.D); }
constexpr std::uint64_t matrices(const Shape& p) { return count(p.m) * triangle(p); }
// Polynomial 0 whole; the others without their rotated region.
constexpr std::uint64_t rotated(const Shape& p) {
    const std::uint64_t m = count(p.m);
    if (!p.is_rainbow()) return m * triangle(p) - (m - 1) * run(p.v, p.n);
    return m * triangle(p) - count(p.o1) * run(p.v, p.v2) - (count(p.o2) - 1) * run(p.v2, p.n);
}
// Every polynomial without its region: the part outside the regions.
constexpr std::uint64_t outside_regions(const Shape& p) {
    if (!p.is_rainbow()) return count(p.m) * (triangle(p) - run(p.v, p.n));
    return count(p.o1) * (triangle(p) - run(p.v, p.v2)) + count(p.o2) * (triangle(p) - run(p.v2, p.n));
}
// Per polynomial its g instead of its region.
constexpr std::uint64_t geometric(const Shape& p) { return count(p.m) + outside_regions(p); }
// The seed instead of every region.
constexpr std::uint64_t from_seed(const Shape& p) { return kSeedBytes + outside_regions(p); }

}  // namespace stored_bytes

// ---------------------------------------------------------------------------
// Forms

struct FormRow {
    Form form;
    const char* word;        // on command lines and in results
    const char* alias;       // also read by mqbench verify and eval (nullptr: none)
    const char* bench_name;  // its part of verifier_benchmarks' names
    const char* title;       // in the dialogue's and mqbench's messages ("LRS")
    int menu;                // its number in the benchmark dialogue's menu; 0: not offered there
    FieldOrders fields;      // the fields that offer it
    Structure structure;
    bool structured;         // needs v >= 1 and every layer >= 1
    bool verify_default;     // measured by mqbench verify without --form
    // The table core's form whose verifier evaluates its keys' arrays (a
    // seeded key's expanded matrices go through the matrix form's verifier:
    // a cyclic-seeded Rainbow key's second run does not continue the first
    // layer's rotation, which the cyclic verifier assumes).
    Form evaluated_as;
    std::uint64_t (*stored)(const Shape& p);  // stored_bytes above

    bool offered_in(int order) const { return offers(fields, order); }
    bool seeded() const { return is_seeded(structure); }
    bool repeats() const { return structure_row(structure)->repeats; }
    // Bytes a key of p stores (0 for a key without polynomials).
    std::uint64_t stored_bytes_of(const Shape& p) const { return p.m == 0 ? 0 : stored(p); }
};

// In the order the lists name them.
inline constexpr FormRow kForms[] = {
    {Form::standard, "standard", nullptr, "standard", "standard", 1, {256, 31, 16}, Structure::plain, false, true,
     Form::standard, stored_bytes::rows},
    {Form::alternative, "alternative", nullptr, "alternative", "alternative", 2, {256, 31, 16}, Structure::plain, false,
     true, Form::alternative, stored_bytes::matrices},
    {Form::cyclic, "cyclic", nullptr, "cyclic", "cyclic", 3, {256, 31, 16}, Structure::cyclic, true, true, Form::cyclic,
     stored_bytes::rotated},
    {Form::geometric, "lrs-geometric", "lrs", "lrs", "LRS", 4, {256, 16}, Structure::geometric, true, true,
     Form::geometric, stored_bytes::geometric},
    {Form::seeded, "seeded", nullptr, "seeded", "seeded", 0, {256, 31, 16}, Structure::seeded, true, false,
     Form::alternative, stored_bytes::from_seed},
    {Form::cyclic_seeded, "cyclic-seeded", nullptr, "cyclic-seeded", "cyclic-seeded", 0, {256, 31, 16},
     Structure::cyclic_seeded, true, false, Form::alternative, stored_bytes::from_seed},
#ifdef MQKIT_TEST_FORMS
    {Form::cyclic_copy, "cyclic-copy", nullptr, "cyclic-copy", "cyclic copy", 0, {256, 31}, Structure::cyclic, true,
     false, Form::cyclic_copy, stored_bytes::rotated},
    {Form::unpacked, "unpacked", nullptr, "unpacked", "unpacked", 0, {256}, Structure::cyclic, true, false,
     Form::unpacked, stored_bytes::rotated},
#endif
};

constexpr std::span<const FormRow> forms() { return kForms; }

// The row of a form; nullptr for a value without one.
constexpr const FormRow* form_row(Form form) {
    for (const FormRow& row : kForms)
        if (row.form == form) return &row;
    return nullptr;
}

constexpr bool is_seeded(Form form) {
    const FormRow* row = form_row(form);
    return row != nullptr && is_seeded(row->structure);
}

constexpr Structure structure_of(Form form) {
    const FormRow* row = form_row(form);
    return row != nullptr ? row->structure : Structure::plain;
}

// "standard", "alternative", "cyclic", "lrs-geometric", "seeded", "cyclic-seeded".
constexpr const char* form_word(Form form) {
    const FormRow* row = form_row(form);
    return row != nullptr ? row->word : "";
}

// Forms by word or alias; "lrs" is the geometric form.
constexpr std::optional<Form> form_named(std::string_view word) {
    const FormRow* row = row_named(forms(), word);
    return row != nullptr ? std::optional<Form>(row->form) : std::nullopt;
}

// ---------------------------------------------------------------------------
// A structure's word where forms are named, a form's word where structures are

// The forms a structure's word stands for where forms are named ("plain":
// standard and alternative); none for a word that is a form's own word or
// alias, or no structure's.
inline std::vector<Form> forms_of_structure_word(std::string_view word) {
    std::vector<Form> list;
    const StructureRow* structure = row_named(structures(), word);
    if (structure == nullptr || row_named(forms(), word) != nullptr) return list;
    for (const FormRow& row : kForms)
        if (row.structure == structure->structure) list.push_back(row.form);
    return list;
}

// The structure a form's word stands for where structures are named
// ("standard", "alternative": plain); nullptr for a word that is a
// structure's own word or alias, or no form's.
constexpr const StructureRow* structure_of_form_word(std::string_view word) {
    const FormRow* form = row_named(forms(), word);
    if (form == nullptr || row_named(structures(), word) != nullptr) return nullptr;
    return structure_row(form->structure);
}

}  // namespace mqkit::mq
