/*
 * Turns command-line words into typed values and back through constant tables. For parsing, the
 * words of one table go to parse_name_list as the permitted ones, and the items it returns are
 * looked up again for their values. For output, word_of scans the same table and stops at the
 * first row with the value, so the order of rows decides which of several words is written and
 * later rows serve as input aliases. A separate table of size options drives the names in messages
 * and the sizes' text.
 */
#include "mqbench/values.hpp"

#include "mqbench/lists.hpp"

namespace mqkit::mqbench {

namespace {

// One row of a vocabulary. Rows may share a value, but the words within a table must differ, since
// parse_words adds a value for each row that matches.
template <class T>
struct Word {
    std::string_view word;
    T value;
};

constexpr Word<Field> kFields[] = {{"256", Field::gf256}, {"31", Field::gf31}};
constexpr Word<Scheme> kSchemes[] = {{"uov", Scheme::uov}, {"rainbow", Scheme::rainbow}};
// The key forms' words come from mq/forms.hpp, the one vocabulary: verify's and
// eval's --form take the table core's forms, sign's --structure the signer's
// structures. The first word of a value is the one written back; "lrs" stays
// accepted with the meaning each subcommand has always given it.
constexpr Word<mq::Form> kForms[] = {{mq::form_word(mq::Form::standard), mq::Form::standard},
                                     {mq::form_word(mq::Form::alternative), mq::Form::alternative},
                                     {mq::form_word(mq::Form::cyclic), mq::Form::cyclic},
                                     {mq::form_word(mq::Form::geometric), mq::Form::geometric},
                                     {"lrs", mq::Form::geometric}};
// verify --form also takes the seeded forms (written back by mq's words).
constexpr Word<mq::Form> kVerifyForms[] = {{mq::form_word(mq::Form::standard), mq::Form::standard},
                                           {mq::form_word(mq::Form::alternative), mq::Form::alternative},
                                           {mq::form_word(mq::Form::cyclic), mq::Form::cyclic},
                                           {mq::form_word(mq::Form::geometric), mq::Form::geometric},
                                           {"lrs", mq::Form::geometric},
                                           {mq::form_word(mq::Form::seeded), mq::Form::seeded},
                                           {mq::form_word(mq::Form::cyclic_seeded), mq::Form::cyclic_seeded}};
constexpr Word<mq::Expander> kExpanders[] = {{mq::expander_word(mq::Expander::aes128ctr), mq::Expander::aes128ctr},
                                             {mq::expander_word(mq::Expander::shake256), mq::Expander::shake256}};
constexpr Word<sign::Structure> kStructures[] = {
    {mq::structure_word(sign::Structure::plain), sign::Structure::plain},
    {mq::structure_word(sign::Structure::cyclic), sign::Structure::cyclic},
    {mq::structure_word(sign::Structure::recurrence), sign::Structure::recurrence},
    {"lrs", sign::Structure::recurrence}};
// The seeded structures' words name their expander too, the first of each
// pair being the one written back; alone they take AES-128-CTR, as mqkeygen does.
constexpr SignStructure kAes(sign::Structure s) { return {s, mq::Expander::aes128ctr}; }
constexpr SignStructure kShake(sign::Structure s) { return {s, mq::Expander::shake256}; }
// Equality compares structure and expander together, so a row without an expander stands for the
// default, aes128ctr. That is why sign_structure() resets the expander of unseeded structures:
// {plain, shake256} would match no row here.
constexpr Word<SignStructure> kSignStructures[] = {
    {mq::structure_word(sign::Structure::plain), {sign::Structure::plain}},
    {mq::structure_word(sign::Structure::cyclic), {sign::Structure::cyclic}},
    {mq::structure_word(sign::Structure::recurrence), {sign::Structure::recurrence}},
    {"seeded-aes128ctr", kAes(sign::Structure::seeded)},
    {"seeded-shake256", kShake(sign::Structure::seeded)},
    {"cyclic-seeded-aes128ctr", kAes(sign::Structure::cyclic_seeded)},
    {"cyclic-seeded-shake256", kShake(sign::Structure::cyclic_seeded)},
    {"lrs", {sign::Structure::recurrence}},
    {mq::structure_word(sign::Structure::seeded), kAes(sign::Structure::seeded)},
    {mq::structure_word(sign::Structure::cyclic_seeded), kAes(sign::Structure::cyclic_seeded)}};

// Picks the table by type at compile time. The primary template has no body, so using a type that
// lacks a specialisation does not build.
template <class T>
constexpr std::span<const Word<T>> words();
template <>
constexpr std::span<const Word<Field>> words() { return kFields; }
template <>
constexpr std::span<const Word<Scheme>> words() { return kSchemes; }
// The table without the seeded forms, so parse_names<mq::Form> does not offer them;
// parse_verify_forms passes its own table instead.
template <>
constexpr std::span<const Word<mq::Form>> words() { return kForms; }
template <>
constexpr std::span<const Word<sign::Structure>> words() { return kStructures; }
template <>
constexpr std::span<const Word<SignStructure>> words() { return kSignStructures; }
template <>
constexpr std::span<const Word<mq::Expander>> words() { return kExpanders; }

template <class T>
std::string_view word_of(T value) {
    for (const Word<T>& w : words<T>())
        if (w.value == value) return w.word;
    // Reached when the table has no row for the value, so the outputs show a mark instead of
    // failing.
    return "?";
}

// The row order is the order in which size_option_names and sizes_text write the options. The
// member pointers let one loop reach all five lists, so a new size needs a member of Sizes and a
// row here.
constexpr SizeOption kSizeOptions[] = {
    {"--v", &Sizes::v, Scheme::uov, "UOV vinegar variables", "UOV vinegar variables"},
    {"--o", &Sizes::o, Scheme::uov, "UOV oil variables (polynomials)", "UOV oil variables"},
    {"--v1", &Sizes::v1, Scheme::rainbow, "Rainbow first-layer vinegar variables",
     "Rainbow first-layer vinegar variables"},
    {"--o1", &Sizes::o1, Scheme::rainbow, "Rainbow first-layer polynomials", "Rainbow first-layer polynomials"},
    {"--o2", &Sizes::o2, Scheme::rainbow, "Rainbow second-layer polynomials", "Rainbow second-layer polynomials"},
};

}  // namespace

std::string_view name(Field field) { return word_of(field); }
std::string_view name(Scheme scheme) { return word_of(scheme); }
// kForms has no seeded rows and word_of would answer "?" for them, so their words are taken from
// mq directly.
std::string_view name(mq::Form form) { return mq::is_seeded(form) ? mq::form_word(form) : word_of(form); }
std::string_view name(mq::Expander expander) { return word_of(expander); }

std::string form_label(mq::Form form, mq::Expander expander) {
    std::string label(name(form));
    // An unseeded form has no use for the expander, so the argument is ignored and the label is
    // the bare word.
    if (mq::is_seeded(form)) label += std::string("-") + mq::expander_word(expander);
    return label;
}
// kStructures holds the unseeded structures only; a seeded one gets its word through the
// SignStructure overload, which knows the expander.
std::string_view name(sign::Structure structure) { return word_of(structure); }
std::string_view name(SignStructure structure) { return word_of(structure); }

namespace {
// The values follow the order of the items parse_name_list returns, not the order of the table.
// With kSignStructures, the item "seeded" matches its alias row and adds {seeded, aes128ctr}.
template <class T>
std::vector<T> parse_words(std::string_view option, std::string_view text, std::span<const Word<T>> list) {
    std::vector<std::string> allowed;
    for (const Word<T>& w : list) allowed.emplace_back(w.word);
    std::vector<T> values;
    for (const std::string& item : parse_name_list(option, text, allowed))
        for (const Word<T>& w : list)
            if (w.word == item) values.push_back(w.value);
    return values;
}
}  // namespace

template <class T>
std::vector<T> parse_names(std::string_view option, std::string_view text) {
    return parse_words<T>(option, text, words<T>());
}

// Needs its own function because parse_names chooses a table by type alone, and both vocabularies
// have the type mq::Form.
std::vector<mq::Form> parse_verify_forms(std::string_view option, std::string_view text) {
    return parse_words<mq::Form>(option, text, kVerifyForms);
}

// The body of parse_names is in this file, so other files can link only to the instantiations made
// here. A new kind of value needs a table, a specialisation of words() and a line in this list.
template std::vector<Field> parse_names(std::string_view, std::string_view);
template std::vector<Scheme> parse_names(std::string_view, std::string_view);
template std::vector<mq::Form> parse_names(std::string_view, std::string_view);
template std::vector<sign::Structure> parse_names(std::string_view, std::string_view);
template std::vector<SignStructure> parse_names(std::string_view, std::string_view);
template std::vector<mq::Expander> parse_names(std::string_view, std::string_view);

std::span<const SizeOption> size_options() { return kSizeOptions; }

std::string size_option_names(Scheme scheme) {
    std::string names;
    for (const SizeOption& option : kSizeOptions) {
        if (option.scheme != scheme) continue;
        // The separator goes before every name but the first one kept, so skipped rows leave no
        // stray slash.
        if (!names.empty()) names += '/';
        names += option.name;
    }
    return names;
}

// Writes the lists of both schemes, whichever is in use; an empty list leaves its name and the
// equals sign. Each entry brings its own leading blank, so the result can be appended directly to
// other text.
std::string sizes_text(const Sizes& sizes) {
    std::string text;
    for (const SizeOption& option : kSizeOptions) {
        text += ' ';
        text += option.name.substr(2);  // without the dashes
        text += '=';
        text += join(sizes.*option.values);
    }
    return text;
}

// Whatever is not uov is called Rainbow, so a third scheme would need its own case here.
std::string_view label(Scheme scheme) { return scheme == Scheme::uov ? "UOV" : "Rainbow"; }

}  // namespace mqkit::mqbench
