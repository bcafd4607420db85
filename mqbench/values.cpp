/*
 * Keeps a list of words and values for each type of option value and uses it both ways: parsing
 * turns an option's text into values, and name() finds the word to write back. The lists are built
 * on first use and then stay fixed, so views of their words remain valid. parse_name_list checks a
 * text against the accepted words first, and only then are its items looked up. read_forms and
 * read_sign_structures go further than parse_names: they take words of the other table too, merge
 * repeated values and collect notes on what a word was taken to mean.
 */
#include "mqbench/values.hpp"

#include <algorithm>

#include "mqbench/lists.hpp"

namespace mqkit::mqbench {

namespace {

// Several entries may share one value: every word is accepted on input, but word_of() returns the
// first match, so the order of a list decides which word appears in the outputs.
template <class T>
struct Word {
    std::string word;
    T value;
};

// The order here is the order in which the seeded structures' words are listed. An expander left
// out would have no word: name() would give "?" for it and no option would accept it.
constexpr mq::Expander kExpanderValues[] = {mq::Expander::aes128ctr, mq::Expander::shake256};

// The key forms' and structures' words come from their tables (mq/forms.hpp),
// the one vocabulary: verify's and eval's --form take the table core's forms,
// sign's --structure the signer's structures. The first word of a value is
// the one written back; each alias ("lrs") stays accepted with the meaning
// each subcommand has always given it, right after its word.
std::vector<Word<mq::Form>> form_words(bool with_seeded) {
    std::vector<Word<mq::Form>> list;
    for (const mq::FormRow& row : mq::forms()) {
        // Leaves out the row's alias along with its word.
        if (row.seeded() && !with_seeded) continue;
        list.push_back({row.word, row.form});
        if (row.alias != nullptr) list.push_back({row.alias, row.form});
    }
    return list;
}

// The signer's structures without a seed, then their aliases.
std::vector<Word<sign::Structure>> structure_words() {
    std::vector<Word<sign::Structure>> list;
    for (const mq::StructureRow& row : mq::structures())
        if (row.signer && !row.seeded) list.push_back({row.word, row.structure});
    // A second pass, so that all words come before all aliases and a value's own word is found
    // first.
    for (const mq::StructureRow& row : mq::structures())
        if (row.signer && !row.seeded && row.alias != nullptr) list.push_back({row.alias, row.structure});
    return list;
}

// The seeded structures' words name their expander too ("seeded-shake256"),
// the first of each being the one written back; then the aliases, and the
// seeded structures' words alone, which take AES-128-CTR as mqkeygen does.
std::vector<Word<SignStructure>> sign_structure_words() {
    std::vector<Word<SignStructure>> list;
    for (const mq::StructureRow& row : mq::structures()) {
        if (!row.signer) continue;
        if (!row.seeded) {
            // The expander keeps its default. Equality compares both members, so an unseeded
            // structure is found by word_of() only while its expander is that default;
            // sign_structure() in the header sets it so.
            list.push_back({row.word, {row.structure}});
            continue;
        }
        for (const mq::Expander e : kExpanderValues)
            list.push_back({std::string(row.word) + "-" + mq::expander_word(e), {row.structure, e}});
    }
    // An alias names no expander, so an alias of a seeded structure would mean AES-128-CTR, the
    // default of SignStructure.
    for (const mq::StructureRow& row : mq::structures())
        if (row.signer && row.alias != nullptr) list.push_back({row.alias, {row.structure}});
    // These come last on purpose: seeded with AES-128-CTR is already listed as "seeded-aes128ctr",
    // and that longer word must be the one written back, not "seeded".
    for (const mq::StructureRow& row : mq::structures())
        if (row.signer && row.seeded) list.push_back({row.word, {row.structure, mq::Expander::aes128ctr}});
    return list;
}

std::vector<Word<mq::Expander>> expander_words() {
    std::vector<Word<mq::Expander>> list;
    for (const mq::Expander e : kExpanderValues) list.push_back({mq::expander_word(e), e});
    return list;
}

// Declared without a definition, so a type needs its own specialization below before it can be
// parsed or named. Each specialization holds a function-local static, built on the first call and
// independent of the order in which other files' globals are initialized.
template <class T>
const std::vector<Word<T>>& words();
template <>
const std::vector<Word<Field>>& words() {
    static const std::vector<Word<Field>> list = {{"256", Field::gf256}, {"31", Field::gf31}, {"16", Field::gf16}};
    return list;
}
template <>
const std::vector<Word<Scheme>>& words() {
    static const std::vector<Word<Scheme>> list = {{"uov", Scheme::uov}, {"rainbow", Scheme::rainbow}};
    return list;
}
template <>
const std::vector<Word<mq::Form>>& words() {
    static const std::vector<Word<mq::Form>> list = form_words(false);
    return list;
}
template <>
const std::vector<Word<sign::Structure>>& words() {
    static const std::vector<Word<sign::Structure>> list = structure_words();
    return list;
}
template <>
const std::vector<Word<SignStructure>>& words() {
    static const std::vector<Word<SignStructure>> list = sign_structure_words();
    return list;
}
template <>
const std::vector<Word<mq::Expander>>& words() {
    static const std::vector<Word<mq::Expander>> list = expander_words();
    return list;
}

// verify --form also takes the seeded forms (written back by mq's words).
const std::vector<Word<mq::Form>>& verify_form_words() {
    static const std::vector<Word<mq::Form>> list = form_words(true);
    return list;
}

// The view points into the static list's own string, hence the loop by reference: a copy of the
// entry would leave the view dangling. A value with no entry gives "?" instead of an error.
template <class T>
std::string_view word_of(T value) {
    for (const Word<T>& w : words<T>())
        if (w.value == value) return w.word;
    return "?";
}

// The one table behind the options, the messages and the grid's text. The member pointer says
// which list of Sizes an option fills, so code can loop over the rows instead of naming each size.
// The order of the rows is the order in sizes_text(), so moving or adding one changes the text of
// every grid.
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
// Asks mq's table directly, since words<mq::Form>() lacks the seeded forms and would give "?" for
// them.
std::string_view name(mq::Form form) {
    const mq::FormRow* row = mq::form_row(form);
    return row != nullptr ? std::string_view(row->word) : "?";
}
std::string_view name(mq::Expander expander) { return word_of(expander); }

std::string form_label(mq::Form form, mq::Expander expander) {
    std::string label(name(form));
    // For a form without a seed the expander is ignored, so callers may pass any value.
    if (mq::is_seeded(form)) label += std::string("-") + mq::expander_word(expander);
    return label;
}
std::string_view name(sign::Structure structure) { return word_of(structure); }
std::string_view name(SignStructure structure) { return word_of(structure); }

namespace {
// The values follow the order of the items parse_name_list returns, not that of `list`. The words
// in `list` must differ from each other, because the inner loop adds a value for every entry that
// matches.
template <class T>
std::vector<T> parse_words(std::string_view option, std::string_view text, const std::vector<Word<T>>& list) {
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

std::vector<mq::Form> default_verify_forms() {
    std::vector<mq::Form> list;
    for (const mq::FormRow& row : mq::forms())
        if (row.verify_default) list.push_back(row.form);
    return list;
}

std::vector<SignStructure> default_sign_structures() {
    std::vector<SignStructure> list;
    for (const mq::StructureRow& row : mq::structures())
        if (row.signer && row.sign_default) list.push_back({row.structure});
    return list;
}

namespace {

// Compares whole notes, so the same word under another option still gets a note of its own.
void note_once(std::vector<std::string>& notes, std::string_view option, std::string_view word,
               const std::string& meaning) {
    const std::string note = std::string(option) + ": " + std::string(word) + " is taken as " + meaning;
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
}

// The first occurrence keeps its place; the search is linear, which suits these short lists.
template <class T>
void add_once(std::vector<T>& values, const T& value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

template <class T>
std::vector<std::string> words_in(const std::vector<Word<T>>& list) {
    std::vector<std::string> words;
    for (const Word<T>& w : list) words.push_back(w.word);
    return words;
}

template <class T>
T value_of(const std::vector<Word<T>>& list, std::string_view word) {
    for (const Word<T>& w : list)
        if (w.word == word) return w.value;
    return list.front().value;  // not reached: the words were checked against the list
}

}  // namespace

// A structure's word is tried first and adds all its forms; any other item is a form's word or
// alias and adds one. "plain,standard" gives standard and alternative: "plain" adds both, and
// add_once drops the repeated standard. Only aliases and structures' words leave a note.
std::vector<mq::Form> read_forms(std::string_view option, std::string_view text, bool with_seeded,
                                 std::vector<std::string>& notes) {
    const std::vector<Word<mq::Form>>& list = with_seeded ? verify_form_words() : words<mq::Form>();
    std::vector<std::string> also;
    // Words accepted besides those of `list`. They have no entry there, so value_of() must not be
    // called with them.
    for (const mq::StructureRow& row : mq::structures())
        if (!mq::forms_of_structure_word(row.word).empty()) also.emplace_back(row.word);
    std::vector<mq::Form> forms;
    for (const std::string& item : parse_name_list(option, text, words_in(list), also)) {
        const std::vector<mq::Form> read = mq::forms_of_structure_word(item);
        if (read.empty()) {
            if (const char* word = mq::alias_for(mq::forms(), item)) note_once(notes, option, item, word);
            add_once(forms, value_of(list, item));
            continue;
        }
        std::vector<std::string> meaning;
        for (const mq::Form form : read) {
            meaning.emplace_back(mq::form_word(form));
            add_once(forms, form);
        }
        note_once(notes, option, item, join(meaning));
    }
    return forms;
}

// Each item is first reduced to a structure's word, then turned into values. "standard" becomes
// "plain" with a note; "seeded" gives one value per entry of `expanders`; "seeded-shake256" names
// its expander and is looked up as it stands.
std::vector<SignStructure> read_sign_structures(std::string_view option, std::string_view text,
                                                const std::vector<mq::Expander>& expanders,
                                                std::vector<std::string>& notes) {
    const std::vector<Word<SignStructure>>& list = words<SignStructure>();
    std::vector<std::string> also;
    // Restricted to structures the signer has, because the word a form is replaced by must be
    // found in `list`.
    for (const mq::FormRow& row : mq::forms())
        if (const mq::StructureRow* s = mq::structure_of_form_word(row.word); s != nullptr && s->signer)
            also.emplace_back(row.word);
    std::vector<SignStructure> structures;
    for (const std::string& item : parse_name_list(option, text, words_in(list), also)) {
        std::string word = item;
        if (const mq::StructureRow* row = mq::structure_of_form_word(item)) {
            note_once(notes, option, item, row->word);
            word = row->word;
        } else if (const char* meant = mq::alias_for(mq::structures(), item)) {
            note_once(notes, option, item, meant);
        }
        const mq::StructureRow* row = mq::row_named(mq::structures(), word);
        // Bypasses the list's own entry for this word, which would mean AES-128-CTR alone; that
        // entry serves parse_names. With `expanders` empty the word adds nothing.
        if (row != nullptr && row->seeded && word == row->word) {
            for (const mq::Expander e : expanders) add_once(structures, SignStructure{row->structure, e});
            continue;
        }
        add_once(structures, value_of(list, word));
    }
    return structures;
}

std::string form_words_text(bool with_seeded) {
    std::vector<std::string> words;
    for (const mq::FormRow& row : mq::forms())
        if (with_seeded || !row.seeded()) words.emplace_back(row.word);
    return join(words, ", ");
}

std::string default_forms_text() { return join_names(default_verify_forms()); }
std::string default_sign_structures_text() { return join_names(default_sign_structures()); }

// Unlike read_forms, takes no structure's word and leaves no notes.
std::vector<mq::Form> parse_verify_forms(std::string_view option, std::string_view text) {
    return parse_words<mq::Form>(option, text, verify_form_words());
}

// The template is only declared in the header, so other files can link against just these
// instantiations. A new type needs a line here as well as its words() list; T is deduced from the
// return type.
template std::vector<Field> parse_names(std::string_view, std::string_view);
template std::vector<Scheme> parse_names(std::string_view, std::string_view);
template std::vector<mq::Form> parse_names(std::string_view, std::string_view);
template std::vector<sign::Structure> parse_names(std::string_view, std::string_view);
template std::vector<SignStructure> parse_names(std::string_view, std::string_view);
template std::vector<mq::Expander> parse_names(std::string_view, std::string_view);

std::span<const SizeOption> size_options() { return kSizeOptions; }

// Compares orders, not words: 31 gives gf31, while 2, the cipher's field in the rows, gives no
// value.
std::optional<Field> field_of_order(int wanted) {
    for (const Word<Field>& w : words<Field>())
        if (order(w.value) == wanted) return w.value;
    return std::nullopt;
}

std::string size_option_names(Scheme scheme) {
    std::string names;
    for (const SizeOption& option : kSizeOptions) {
        if (option.scheme != scheme) continue;
        if (!names.empty()) names += '/';
        names += option.name;
    }
    return names;
}

std::string sizes_text(const Sizes& sizes) {
    std::string text;
    // Every size is written even when its list is empty, so the text has the same shape for both
    // schemes; the parameter sets appear only when there are some.
    for (const SizeOption& option : kSizeOptions) {
        text += ' ';
        text += option.name.substr(2);  // without the dashes
        text += '=';
        text += join(sizes.*option.values);
    }
    if (!sizes.sets.empty()) {
        std::vector<std::string> names;
        for (const mq::ParameterSet* set : sizes.sets) names.emplace_back(set->name);
        text += " param=" + join(names);
    }
    return text;
}

std::string_view label(Scheme scheme) { return scheme == Scheme::uov ? "UOV" : "Rainbow"; }

std::vector<const uov::Variant*> parse_variants(std::string_view option, std::string_view text) {
    std::vector<std::string> names, classic;
    for (const uov::Variant& v : uov::variants()) {
        names.emplace_back(v.name);
        if (v.format == uov::Format::classic) classic.push_back(std::string(v.name) + "-classic");
    }
    std::vector<const uov::Variant*> chosen;
    for (const std::string& item : parse_name_list(option, text, names, classic, true)) {
        // parse_name_list sees two different words here, so the repeat shows only once both are
        // resolved to the same variant. The message quotes at most 40 characters of the text and
        // marks a longer one with dots.
        const uov::Variant* variant = uov::variant_named(item);
        // "OV-Ip" and "OV-Ip-classic": two words, one variant.
        if (std::find(chosen.begin(), chosen.end(), variant) != chosen.end())
            throw UsageError(std::string(option) + ": \"" + std::string(text.substr(0, 40)) +
                             (text.size() > 40 ? "...\"" : "\"") + " names " + variant->name + " twice");
        chosen.push_back(variant);
    }
    return chosen;
}

std::string variant_names(const std::vector<const uov::Variant*>& variants) {
    std::string text;
    for (const uov::Variant* v : variants) {
        if (!text.empty()) text += ',';
        text += v->name;
    }
    return text;
}

}  // namespace mqkit::mqbench
