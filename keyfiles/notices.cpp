/*
 * Collects what a file reading met and prints it later. Notices::add gathers texts and details in
 * the order met, keeping only a limited number of details. NoticeWriter::write replays them, texts
 * to one stream and details to the other, and both paths share line_open_.
 */
#include "keyfiles/notices.hpp"

namespace mqkit::keyfiles {

void LoadStatus::add(const LoadStatus& later) {
    files_missing += later.files_missing;
    keys_missing += later.keys_missing;
    ended_early += later.ended_early;
    surplus_lines += later.surplus_lines;
    short_lines += later.short_lines;
    values_not_numbers += later.values_not_numbers;
    counts_rejected = counts_rejected || later.counts_rejected;
    values_not_stored = values_not_stored || later.values_not_stored;
    menu_ended = menu_ended || later.menu_ended;
    // The earliest value wins: a later read fills this only while it is still empty.
    if (first_outside_field.empty()) first_outside_field = later.first_outside_field;
}

void Notices::add(std::string text, std::string detail) {
    if (!detail.empty()) {
        if (details_kept < kMaxDetails) {
            ++details_kept;
        } else {
            // Past the limit only the detail goes, and its text is still listed. 25 details leave
            // 20 kept and 5 counted.
            ++details_dropped;
            detail.clear();
        }
    }
    if (!text.empty() || !detail.empty()) list.push_back({std::move(text), std::move(detail)});
}

void NoticeWriter::write(const Notices& notices) {
    for (const Notice& notice : notices.list) {
        if (!notice.text.empty()) text(notice.text);
        if (!notice.detail.empty()) error_line(notice.detail);
    }
    if (notices.details_dropped > 0)
        error_line(std::string("(").append(std::to_string(notices.details_dropped)) +
                   " more problems of this file are not shown)");
}

void NoticeWriter::text(std::string_view text) {
    if (text.empty()) return;
    out_ << text;
    line_open_ = text.back() != '\n';
}

void NoticeWriter::error_line(std::string_view line) {
    out_.flush();  // a terminal shows both streams in the order written
    if (line_open_) err_ << '\n';
    // Cleared so that a second detail in a row gets no blank line before it.
    line_open_ = false;
    err_ << line << '\n';
    err_.flush();
    wrote_details_ = true;
}

}  // namespace mqkit::keyfiles
