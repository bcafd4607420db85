#pragma once
// The vocabulary of public keys: their structures, the table core's forms
// (a structure in one array layout), and the words that name both on command
// lines and in result files. Every program takes its words from here.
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
// Two more are seed-expanded (mq/seeded.hpp): "seeded", every region from a
// public seed; "cyclic-seeded", each layer's one region run from the seed and
// the others rotated as in the cyclic structure.

#include <optional>
#include <string_view>

namespace mqkit::mq {

enum class Structure { plain, cyclic, geometric, recurrence, seeded, cyclic_seeded };

// A structure in the table core's arrays. The number is also the form's
// number in the benchmark dialogue's menu (1 to 4). The seeded forms are the
// matrix form and the cyclic form with each layer's region drawn from a seed
// (mq/seeded.hpp); the expander that draws it is named apart (mq::Expander).
enum class Form { standard = 1, alternative = 2, cyclic = 3, geometric = 4, seeded = 5, cyclic_seeded = 6 };

constexpr bool is_seeded(Form form) { return form == Form::seeded || form == Form::cyclic_seeded; }

constexpr Structure structure_of(Form form) {
    switch (form) {
        case Form::standard:
        case Form::alternative: return Structure::plain;
        case Form::cyclic: return Structure::cyclic;
        case Form::seeded: return Structure::seeded;
        case Form::cyclic_seeded: return Structure::cyclic_seeded;
        case Form::geometric: return Structure::geometric;
    }
    return Structure::plain;
}

// "plain", "cyclic", "lrs-geometric", "lrs-recurrence", "seeded", "cyclic-seeded".
constexpr const char* structure_word(Structure structure) {
    switch (structure) {
        case Structure::plain: return "plain";
        case Structure::cyclic: return "cyclic";
        case Structure::geometric: return "lrs-geometric";
        case Structure::recurrence: return "lrs-recurrence";
        case Structure::seeded: return "seeded";
        case Structure::cyclic_seeded: return "cyclic-seeded";
    }
    return "";
}

// "standard", "alternative", "cyclic", "lrs-geometric", "seeded", "cyclic-seeded".
constexpr const char* form_word(Form form) {
    switch (form) {
        case Form::standard: return "standard";
        case Form::alternative: return "alternative";
        case Form::seeded: return "seeded";
        case Form::cyclic_seeded: return "cyclic-seeded";
        default: return structure_word(structure_of(form));
    }
}

// Forms by word; "lrs" is the geometric form.
constexpr std::optional<Form> form_named(std::string_view word) {
    for (Form f : {Form::standard, Form::alternative, Form::cyclic, Form::geometric, Form::seeded, Form::cyclic_seeded})
        if (word == form_word(f)) return f;
    if (word == "lrs") return Form::geometric;
    return std::nullopt;
}

// Structures by word; "lrs" is the recurrence, as the signer has always read it.
constexpr std::optional<Structure> structure_named(std::string_view word) {
    for (Structure s : {Structure::plain, Structure::cyclic, Structure::geometric, Structure::recurrence,
                        Structure::seeded, Structure::cyclic_seeded})
        if (word == structure_word(s)) return s;
    if (word == "lrs") return Structure::recurrence;
    return std::nullopt;
}

}  // namespace mqkit::mq
