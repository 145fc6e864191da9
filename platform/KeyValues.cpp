/*
 * Reads Valve's KeyValues text into a KeyValues tree and writes one back out. Reader turns the
 * text into tokens and keeps the first error with its line. ParseBlock calls Reader::Next and
 * recurses once for each braced block, sharing one key counter across the whole file.
 * ParseKeyValues checks the size first and empties root on any failure. Format and Quote write the
 * tree with every text quoted.
 */
#include "platform/KeyValues.h"

#include "platform/Text.h"
#include "res/Format.h"
#include "res/strings.h"

namespace platform {
namespace {

// kText leaves its text in the Reader's token_. Once any token is kError, every later token is
// kError too.
enum class Token { kText, kOpen, kClose, kEnd, kError };

// Reads tokens off the text; after the first error it stays failed.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {
    // Skips the three-byte UTF-8 byte order mark, so that it is not read as the start of an
    // unquoted token.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  // The next token, skipping white space, comments and conditions; a text
  // token leaves its text in Text().
  Token Next() {
    for (;;) {
      if (failed_) return Token::kError;
      SkipSpaceAndComments();
      if (pos_ >= text_.size()) return Token::kEnd;
      const char c = text_[pos_];
      // The comma operator steps past the brace before the token is returned.
      if (c == '{') return ++pos_, Token::kOpen;
      if (c == '}') return ++pos_, Token::kClose;
      if (c == '[') {
        if (!SkipCondition()) return Token::kError;
        continue;
      }
      return c == '"' ? Quoted() : Unquoted();
    }
  }

  const std::string& Text() const { return token_; }

  Token Fail(const std::string& why) {
    // Only the first failure's reason is kept, with the line the reader had reached at that
    // moment.
    if (!failed_) why_ = res::FormatString(res::IDS_PARSE_LINE, {line_, why});
    failed_ = true;
    return Token::kError;
  }
  const std::string& Why() const { return why_; }

 private:
  void SkipSpaceAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  // "[$WIN32]" and the like: a platform condition, which Steam's own files
  // use only for platforms that are all the same to us.
  bool SkipCondition() {
    const std::size_t close = text_.find_first_of("]\n", pos_);
    // The condition must close on its own line: a newline before the ']' fails.
    if (close == std::string_view::npos || text_[close] != ']') return Fail(res::LoadString(res::IDS_KV_CONDITION_UNCLOSED)), false;
    // The length is measured from '[' up to ']', against the same bound as a text token.
    if (close - pos_ > kMaxKeyValuesText) return Fail(res::LoadString(res::IDS_KV_CONDITION_TOO_LONG)), false;
    pos_ = close + 1;
    return true;
  }

  // Each token is bounded by kMaxKeyValuesText bytes, whether quoted or not, and escapes count
  // after they are decoded.
  bool Append(char c) {
    if (token_.size() >= kMaxKeyValuesText)
      return Fail(res::FormatString(res::IDS_KV_TEXT_TOO_LONG, {kMaxKeyValuesText})), false;
    token_ += c;
    return true;
  }

  Token Quoted() {
    token_.clear();
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return Token::kText;
      if (c == '\n') ++line_;
      if (c == '\\') {
        if (pos_ >= text_.size()) break;
        const char e = text_[pos_++];
        // Other escapes are not Valve's: the backslash stays, as in a
        // Windows path written without doubling.
        if (e == 'n') c = '\n';
        else if (e == 't') c = '\t';
        else if (e == '\\' || e == '"') c = e;
        else if (!Append('\\')) return Token::kError;
        else c = e;
        // A backslash followed by a real newline still counts a line. An escaped "\n" adds no
        // line, because e is 'n' there.
        if (c == '\n' && e == '\n') ++line_;
      }
      if (!Append(c)) return Token::kError;
    }
    // Reached at the end of the text without a closing quote, and also after a backslash that is
    // the last byte.
    return Fail(res::LoadString(res::IDS_KV_TEXT_UNCLOSED));
  }

  Token Unquoted() {
    token_.clear();
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '"' || c == '{' ||
          c == '}')
        break;
      // "abc//x" yields "abc" and then a comment. Next never starts an unquoted token on a
      // terminator, so the token is never empty.
      if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') break;
      if (!Append(c)) return Token::kError;
      ++pos_;
    }
    return Token::kText;
  }

  // A view into the caller's text, which must outlive the Reader.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::string token_;
  std::string why_;
  bool failed_ = false;
};

// The keys of one block up to its closing brace (or the end of the text at
// the top level).
bool ParseBlock(Reader& reader, KeyValues* block, std::size_t depth, std::size_t* nodes) {
  for (;;) {
    Token t = reader.Next();
    if (t == Token::kError) return false;
    if (t == Token::kEnd) {
      // The end of the text is the normal finish only at the top level; inside a block it means a
      // brace was never closed.
      if (depth == 0) return true;
      return reader.Fail(res::LoadString(res::IDS_KV_BLOCK_UNCLOSED)), false;
    }
    if (t == Token::kClose) {
      if (depth > 0) return true;
      return reader.Fail(res::LoadString(res::IDS_KV_BRACE_WITHOUT_BLOCK)), false;
    }
    if (t == Token::kOpen) return reader.Fail(res::LoadString(res::IDS_KV_BLOCK_WITHOUT_KEY)), false;
    // The counter counts every key, leaves and blocks alike, across the whole file.
    if (++*nodes > kMaxKeyValuesNodes)
      return reader.Fail(res::FormatString(res::IDS_KV_TOO_MANY_KEYS, {kMaxKeyValuesNodes})), false;
    KeyValues child;
    child.key = reader.Text();
    t = reader.Next();
    if (t == Token::kError) return false;
    if (t == Token::kText) {
      child.value = reader.Text();
    } else if (t == Token::kOpen) {
      // Top-level keys are at depth 0. With a bound of 32, a block opened at depth 32 fails, so at
      // most 32 levels of braces nest.
      if (depth + 1 > kMaxKeyValuesDepth)
        return reader.Fail(res::FormatString(res::IDS_KV_TOO_DEEP, {kMaxKeyValuesDepth})), false;
      child.block = true;
      if (!ParseBlock(reader, &child, depth + 1, nodes)) return false;
    } else {
      return reader.Fail(res::FormatString(res::IDS_KV_KEY_WITHOUT_VALUE, {child.key})), false;
    }
    // A child is added only once it is complete. On failure, ParseKeyValues discards whatever was
    // already added.
    block->children.push_back(std::move(child));
  }
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // A backslash or quote gets a backslash before it. Newline and tab become \n and \t, and every
    // other byte is copied unchanged.
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out + "\"";
}

// A leaf becomes one line: "key", two tabs, then "value". A block puts its key on one line and its
// braces on their own lines at the key's indentation.
void Format(const KeyValues& block, std::size_t depth, std::string* out) {
  for (const KeyValues& child : block.children) {
    out->append(depth, '\t');
    *out += Quote(child.key);
    if (!child.block) {
      *out += "\t\t" + Quote(child.value) + "\n";
      continue;
    }
    *out += "\n";
    out->append(depth, '\t');
    *out += "{\n";
    Format(child, depth + 1, out);
    out->append(depth, '\t');
    *out += "}\n";
  }
}

}  // namespace

const KeyValues* KeyValues::Find(std::string_view name) const {
  for (const KeyValues& child : children)
    if (EqualsNoCase(child.key, name)) return &child;
  return nullptr;
}

std::string_view KeyValues::Text(std::string_view name) const {
  for (const KeyValues& child : children)
    if (!child.block && EqualsNoCase(child.key, name)) return child.value;
  return {};
}

bool ParseKeyValues(std::string_view text, KeyValues* root, std::string* why) {
  *root = KeyValues();
  root->block = true;
  // Oversized input is refused before any tokenizing, so root is left as an empty block.
  if (text.size() > kMaxKeyValuesBytes) {
    *why = res::FormatString(res::IDS_FILE_LARGER_THAN_BYTES, {kMaxKeyValuesBytes});
    return false;
  }
  Reader reader(text);
  std::size_t nodes = 0;
  if (ParseBlock(reader, root, 0, &nodes)) return true;
  *why = reader.Why();
  *root = KeyValues();
  root->block = true;
  return false;
}

std::string FormatKeyValues(const KeyValues& root) {
  std::string out;
  Format(root, 0, &out);
  return out;
}

}  // namespace platform
