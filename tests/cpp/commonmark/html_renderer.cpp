// Renders events as HTML the way the CommonMark reference renderer does, for comparing with the examples.
#include "html_renderer.hpp"

#include <initializer_list>
#include <map>
#include <vector>

#include "commonmark/helpers/labels.hpp"
#include "commonmark/parse_events.hpp"

namespace vorlen::commonmark::testing {
namespace {

// Joins texts by appending (GCC 12 warns falsely on `"literal" + std::string`).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

// Escapes only these four characters, which covers text and double-quoted attribute values;
// apostrophes pass through unchanged.
void escape_html(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
}

// Letters, digits and kSafe pass through unchanged. '&' and '\'' become entities because the
// result sits inside a quoted attribute. Every other byte becomes %XX, one byte at a time: a space
// becomes %20, and é becomes %C3%A9.
void escape_href(std::string& out, std::string_view s) {
  static constexpr std::string_view kSafe = "-_.+!*(),%#@?=;:/$~";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kSafe.find(ch) != std::string_view::npos) {
      out.push_back(ch);
    } else if (ch == '&') {
      out += "&amp;";
    } else if (ch == '\'') {
      out += "&#x27;";
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

const char* align_attribute(Alignment a) {
  switch (a) {
    case Alignment::left: return " align=\"left\"";
    case Alignment::center: return " align=\"center\"";
    case Alignment::right: return " align=\"right\"";
    default: return "";
  }
}

const char* alert_name(AlertKind a) {
  switch (a) {
    case AlertKind::note: return "note";
    case AlertKind::tip: return "tip";
    case AlertKind::important: return "important";
    case AlertKind::warning: return "warning";
    case AlertKind::caution: return "caution";
    default: return "";
  }
}

class Renderer {
 public:
  explicit Renderer(FootnoteStyle style) : style_(style) {}

  // Makes one pass over the events and then appends the footnote section. main_ is moved out at
  // the end, so each Renderer serves one run only.
  std::string run(const EventList& events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
      const Event& e = events[i];
      // cmark-gfm writes the checkbox of a loose item before the paragraph.
      if (e.kind == EventKind::start && e.tag == Tag::paragraph && i + 1 < events.size() &&
          events[i + 1].kind == EventKind::task_list_marker && !paragraph_is_tight()) {
        event(events[i + 1]);
        event(e);
        ++i;
        continue;
      }
      event(e);
    }
    finish_footnotes();
    return std::move(main_);
  }

 private:
  // While a footnote definition is open, all output goes to its own buffer rather than the main
  // document.
  std::string& out() { return footnote_ ? footnote_buffer_ : main_; }
  // Adds a newline only when the output is non-empty and does not already end in one.
  void cr() {
    std::string& o = out();
    if (!o.empty() && o.back() != '\n') o.push_back('\n');
  }

  // Looks only at the parent and grandparent entries. A paragraph is tight only as a direct child
  // of an item in a tight list, or of a definition in a tight definition list. Paragraphs at the
  // top level or in a block quote always get <p>.
  bool paragraph_is_tight() const {
    if (open_.size() < 2) return false;
    const Event& parent = open_[open_.size() - 1];
    const Event& grand = open_[open_.size() - 2];
    if (parent.tag == Tag::item && grand.tag == Tag::list) return grand.tight;
    if (parent.tag == Tag::definition_list_definition && grand.tag == Tag::definition_list)
      return grand.tight;
    return false;
  }

  void event(const Event& e) {
    // Between an image's start and its end, every event is turned into alt text.
    if (image_depth_ > 0) {
      alt_text(e);
      return;
    }
    // o is bound before start or end can switch the target. Only the inline cases write through
    // it, while block cases call out() again.
    std::string& o = out();
    switch (e.kind) {
      case EventKind::start: start(e); break;
      case EventKind::end: end(e); break;
      case EventKind::text: escape_html(o, e.text); break;
      case EventKind::code:
        o += "<code>";
        escape_html(o, e.text);
        o += "</code>";
        break;
      case EventKind::html: o += e.text; break;
      case EventKind::inline_html: o += e.text; break;
      case EventKind::footnote_reference: footnote_reference(e); break;
      case EventKind::soft_break: o += "\n"; break;
      case EventKind::hard_break: o += "<br />\n"; break;
      case EventKind::rule:
        cr();
        out() += "<hr />\n";
        break;
      case EventKind::task_list_marker:
        o += e.checked ? "<input type=\"checkbox\" checked=\"\" disabled=\"\" /> "
                       : "<input type=\"checkbox\" disabled=\"\" /> ";
        break;
    }
  }

  // Keeps only text, code and breaks; inline markup inside an image is dropped. Nested image
  // starts raise the depth without pushing to open_, so only the outer image's open_ entry is
  // popped here.
  void alt_text(const Event& e) {
    std::string& o = out();
    switch (e.kind) {
      case EventKind::start:
        if (e.tag == Tag::image) ++image_depth_;
        break;
      case EventKind::end:
        if (e.tag == Tag::image && --image_depth_ == 0) {
          if (!open_.empty()) open_.pop_back();
          // Closes the alt attribute, adds any title, and ends the tag.
          o += "\"";
          if (!e.title.empty()) {
            o += " title=\"";
            escape_html(o, e.title);
            o += "\"";
          }
          o += " />";
        }
        break;
      case EventKind::text:
      case EventKind::code:
        escape_html(o, e.text);
        break;
      case EventKind::soft_break:
      case EventKind::hard_break:
        o += "\n";
        break;
      default:
        break;
    }
  }

  void start(const Event& e) {
    // Decided before the push, so paragraph_is_tight sees the item or definition as the parent.
    bool tight_paragraph = e.tag == Tag::paragraph && paragraph_is_tight();
    open_.push_back(e);
    std::string& o = out();
    switch (e.tag) {
      case Tag::paragraph:
        if (!tight_paragraph) {
          cr();
          out() += "<p>";
        }
        // Remembers whether <p> was written, so that end can decide whether to write </p>.
        tight_stack_.push_back(tight_paragraph);
        break;
      case Tag::heading:
        cr();
        out() += "<h";
        out() += std::to_string(e.number);
        // The event's text becomes the id attribute, and its title becomes the class attribute.
        if (!e.text.empty()) {
          out() += " id=\"";
          escape_html(out(), e.text);
          out() += "\"";
        }
        if (!e.title.empty()) {
          out() += " class=\"";
          escape_html(out(), e.title);
          out() += "\"";
        }
        out() += ">";
        break;
      case Tag::block_quote:
        cr();
        if (e.alert != AlertKind::none) {
          out() += cat({"<blockquote class=\"markdown-alert markdown-alert-", alert_name(e.alert), "\">\n"});
        } else {
          out() += "<blockquote>\n";
        }
        break;
      case Tag::code_block: {
        cr();
        out() += "<pre><code";
        std::string_view info = e.text;
        // The language is the info string up to the first space or tab. For example, "python x"
        // gives class="language-python".
        std::size_t space = info.find_first_of(" \t");
        std::string_view lang = info.substr(0, space);
        if (!lang.empty()) {
          out() += " class=\"language-";
          escape_html(out(), lang);
          out() += "\"";
        }
        out() += ">";
        in_code_ = true;
        break;
      }
      case Tag::html_block:
        cr();
        break;
      case Tag::list:
        cr();
        if (e.ordered) {
          // A list starting at 1 gets a plain <ol>. A list starting at "3." gets <ol start="3">.
          if (e.number == 1) {
            out() += "<ol>\n";
          } else {
            out() += "<ol start=\"";
            out() += std::to_string(e.number);
            out() += "\">\n";
          }
        } else {
          out() += "<ul>\n";
        }
        break;
      case Tag::item:
        cr();
        out() += "<li>";
        break;
      case Tag::table:
        cr();
        out() += "<table>\n";
        // Resets the per-table state. columns_ is refilled from the header cells.
        body_open_ = false;
        columns_.clear();
        break;
      case Tag::table_head:
        out() += "<thead>\n<tr>\n";
        in_head_ = true;
        cell_ = 0;
        break;
      case Tag::table_row:
        // <tbody> opens at the first body row, so a table with only a header has no <tbody>.
        if (!body_open_) {
          out() += "<tbody>\n";
          body_open_ = true;
        }
        out() += "<tr>\n";
        cell_ = 0;
        break;
      case Tag::table_cell:
        // Only header cells record a column alignment, which pad_cells then reuses for body rows.
        if (in_head_) columns_.push_back(e.alignment);
        out() += in_head_ ? "<th" : "<td";
        out() += align_attribute(e.alignment);
        out() += ">";
        break;
      case Tag::footnote_definition:
        footnote_ = true;
        footnote_buffer_.clear();
        // Normalized the same way as references, so a reference and its definition share one map
        // key.
        footnote_label_ = helpers::normalize_label(e.text);
        break;
      case Tag::definition_list:
        cr();
        out() += "<dl>\n";
        break;
      case Tag::definition_list_title:
        cr();
        out() += "<dt>";
        break;
      case Tag::definition_list_definition:
        cr();
        out() += "<dd>";
        break;
      case Tag::emphasis: o += "<em>"; break;
      case Tag::strong: o += "<strong>"; break;
      case Tag::strikethrough: o += "<del>"; break;
      case Tag::link:
        o += "<a href=\"";
        if (e.link_kind == LinkKind::autolink_email) o += "mailto:";
        escape_href(o, e.text);
        o += "\"";
        if (!e.title.empty()) {
          o += " title=\"";
          escape_html(o, e.title);
          o += "\"";
        }
        o += ">";
        break;
      case Tag::image:
        o += "<img src=\"";
        escape_href(o, e.text);
        o += "\" alt=\"";
        // Everything up to the matching image end goes to alt_text, which also pops this open_
        // entry.
        image_depth_ = 1;
        break;
    }
  }

  void end(const Event& e) {
    // An image end never reaches this point, because alt_text handles it while image_depth_ is
    // still 1.
    if (!open_.empty()) open_.pop_back();
    std::string& o = out();
    switch (e.tag) {
      case Tag::paragraph: {
        bool tight = !tight_stack_.empty() && tight_stack_.back();
        if (!tight_stack_.empty()) tight_stack_.pop_back();
        if (!tight) out() += "</p>\n";
        break;
      }
      case Tag::heading:
        out() += "</h";
        out() += std::to_string(e.number);
        out() += ">\n";
        break;
      case Tag::block_quote:
        cr();
        out() += "</blockquote>\n";
        break;
      case Tag::code_block:
        out() += "</code></pre>\n";
        in_code_ = false;
        break;
      case Tag::html_block: cr(); break;
      case Tag::list:
        cr();
        out() += e.ordered ? "</ol>\n" : "</ul>\n";
        break;
      case Tag::item: out() += "</li>\n"; break;
      case Tag::table:
        if (body_open_) out() += "</tbody>\n";
        out() += "</table>\n";
        break;
      case Tag::table_head:
        pad_cells();
        out() += "</tr>\n</thead>\n";
        in_head_ = false;
        break;
      case Tag::table_row:
        pad_cells();
        out() += "</tr>\n";
        break;
      case Tag::table_cell:
        out() += in_head_ ? "</th>\n" : "</td>\n";
        ++cell_;
        break;
      case Tag::footnote_definition:
        footnote_ = false;
        // emplace keeps the first definition when a label is defined twice.
        footnotes_.emplace(footnote_label_, footnote_buffer_);
        break;
      case Tag::definition_list:
        cr();
        out() += "</dl>\n";
        break;
      case Tag::definition_list_title: out() += "</dt>\n"; break;
      case Tag::definition_list_definition:
        out() += "</dd>\n";
        break;
      case Tag::emphasis: o += "</em>"; break;
      case Tag::strong: o += "</strong>"; break;
      case Tag::strikethrough: o += "</del>"; break;
      case Tag::link: o += "</a>"; break;
      case Tag::image: break;
    }
  }

  // Fills a short row with empty cells that carry the header alignments. With columns ":-" and
  // "-:", the row "| f |" gets an extra <td align="right"></td>.
  void pad_cells() {
    for (; cell_ < columns_.size(); ++cell_) {
      out() += in_head_ ? "<th" : "<td";
      out() += align_attribute(columns_[cell_]);
      out() += in_head_ ? "></th>\n" : "></td>\n";
    }
  }

  // A label gets its number at its first reference, counting from 1, in reference order. Each
  // reference also counts toward that label's uses.
  void footnote_reference(const Event& e) {
    std::string key = helpers::normalize_label(e.text);
    auto it = numbers_.find(key);
    std::size_t number;
    if (it == numbers_.end()) {
      number = order_.size() + 1;
      numbers_.emplace(key, number);
      order_.push_back(key);
    } else {
      number = it->second;
    }
    std::size_t uses = ++uses_[key];
    std::string n = std::to_string(number);
    if (style_ == FootnoteStyle::examples) {
      out() += cat({"<sup class=\"footnote-ref\"><a href=\"#fn", n, "\" id=\"fnref", n, "\">", n, "</a></sup>"});
      return;
    }
    std::string id = "fnref-";
    escape_href(id, key);
    // In cmark_gfm style, repeated uses get distinct ids. Label a used twice gives fnref-a and
    // then fnref-a-2, and both references show the number 1.
    if (uses > 1) id += cat({"-", std::to_string(uses)});
    out() += "<sup class=\"footnote-ref\"><a href=\"#fn-";
    escape_href(out(), key);
    out() += cat({"\" id=\"", id, "\" data-footnote-ref>", n, "</a></sup>"});
  }

  // Only referenced labels are listed, in order of first reference, so a definition with no
  // reference is never written. A label referenced but never defined gets empty content from
  // operator[].
  void finish_footnotes() {
    if (order_.empty()) return;
    bool gfm = style_ == FootnoteStyle::cmark_gfm;
    main_ += gfm ? "<section class=\"footnotes\" data-footnotes>\n<ol>\n"
                 : "<section class=\"footnotes\">\n<ol>\n";
    for (std::size_t i = 0; i < order_.size(); ++i) {
      std::string n = std::to_string(i + 1);
      std::string content = footnotes_[order_[i]];
      std::string backref = cat({"<a href=\"#fnref", n, "\" class=\"footnote-backref\">↩</a>"});
      std::string label;
      escape_href(label, order_[i]);
      if (gfm) {
        backref.clear();
        // Adds one back link per use. For two uses of a, the links are #fnref-a and #fnref-a-2,
        // and the second one carries a <sup>2</sup>.
        for (std::size_t k = 1; k <= uses_[order_[i]]; ++k) {
          std::string suffix = k > 1 ? cat({"-", std::to_string(k)}) : std::string();
          if (k > 1) backref += " ";
          backref += cat({"<a href=\"#fnref-", label, suffix,
                          "\" class=\"footnote-backref\" data-footnote-backref aria-label=\"Back to "
                          "content\">↩"});
          if (k > 1) backref += cat({"<sup class=\"footnote-ref\">", std::to_string(k), "</sup>"});
          backref += "</a>";
        }
      }
      const std::string close_p = "</p>\n";
      // When the definition ends in a paragraph, the back links go inside it, just before </p>.
      // Otherwise they go on a line of their own.
      if (content.size() >= close_p.size() &&
          content.compare(content.size() - close_p.size(), close_p.size(), close_p) == 0) {
        content.insert(content.size() - close_p.size(), cat({" ", backref}));
      } else {
        content += backref + "\n";
      }
      // The list item's id is fn-<label> in cmark_gfm style and fn<number> in the examples style.
      main_ += cat({gfm ? "<li id=\"fn-" : "<li id=\"fn", gfm ? label : n, "\">\n", content, "</li>\n"});
    }
    main_ += "</ol>\n</section>\n";
  }

  FootnoteStyle style_;
  // Number of references per normalized label, used both for reference ids and for back links.
  std::map<std::string, std::size_t> uses_;
  std::string main_;
  std::string footnote_buffer_;
  bool footnote_ = false;
  std::string footnote_label_;
  // Rendered body of each footnote definition, keyed by normalized label.
  std::map<std::string, std::string> footnotes_;
  std::map<std::string, std::size_t> numbers_;
  // Labels in order of first reference; a label's index plus one is its footnote number.
  std::vector<std::string> order_;
  // Copies of the open start events. Tightness checks and image ends read this stack.
  std::vector<Event> open_;
  std::vector<bool> tight_stack_;
  std::vector<Alignment> columns_;
  // Count of cells already written in the current row, so pad_cells starts after them.
  std::size_t cell_ = 0;
  bool in_head_ = false;
  bool body_open_ = false;
  bool in_code_ = false;
  // Above zero while inside an image; counts nested images so that only the outermost end closes
  // the tag.
  int image_depth_ = 0;
};

}  // namespace

// Builds a fresh Renderer for each call, because its state builds up over a run.
std::string render_html(const EventList& events, FootnoteStyle style) {
  return Renderer(style).run(events);
}

std::string markdown_to_html(std::string_view markdown, FootnoteStyle style) {
  return render_html(parse_events(markdown), style);
}

}  // namespace vorlen::commonmark::testing
