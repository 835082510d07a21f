#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "book.hpp"
#include "document/symbol_names.hpp"
#include "message_reader.hpp"
#include "text_lines.hpp"

namespace kelvidor::lsp {

// The protocol's error codes that the server answers with.
namespace errors {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;
}  // namespace errors

// A text and its lines, kept together so that the lines' view stays on the text.
struct LinedText {
  explicit LinedText(std::string bytes) : text(std::move(bytes)), lines(text) {}
  LinedText(const LinedText&) = delete;
  LinedText& operator=(const LinedText&) = delete;
  const std::string text;
  const TextLines lines;
};

// The language server: takes each message of the client, answers requests, and
// publishes the book's findings for the open documents. Sends through `send`.
class Server {
 public:
  explicit Server(std::function<void(const nlohmann::json&)> send) : send_(std::move(send)) {}

  // One frame as the reader cut it.
  void receive(const Frame& frame);

  // Whether a change waits to be checked; check() checks the book and publishes.
  bool stale() const { return stale_; }
  void check();

  // After "exit": the status the process ends with.
  std::optional<int> exit_status() const { return exit_status_; }
  bool shut_down() const { return shut_down_; }

 private:
  struct OpenDocument {
    std::int64_t version = 0;
    std::shared_ptr<LinedText> text;
  };

  void handle(const nlohmann::json& message);
  nlohmann::json request(const std::string& method, const nlohmann::json& params);
  void notification(const std::string& method, const nlohmann::json& params);

  nlohmann::json initialize(const nlohmann::json& params);
  void did_open(const nlohmann::json& params);
  void did_change(const nlohmann::json& params);
  void did_close(const nlohmann::json& params);

  nlohmann::json completion(const nlohmann::json& params);
  nlohmann::json hover(const nlohmann::json& params);
  nlohmann::json definition(const nlohmann::json& params);
  nlohmann::json references(const nlohmann::json& params);
  nlohmann::json prepare_rename(const nlohmann::json& params);
  nlohmann::json rename(const nlohmann::json& params);
  // Refuses a rename to `new_key` (cut from `wanted`) when another symbol has it or the
  // book refers to it already: two names would become one.
  void refuse_taken_name(const std::string& wanted, const std::string& new_key) const;
  // Every definition and reference of `key` written as `wanted`, by document URI.
  nlohmann::json rename_edits(const std::string& key, const SymbolName& name,
                              const std::string& wanted);
  nlohmann::json document_symbols(const nlohmann::json& params);
  nlohmann::json workspace_symbols(const nlohmann::json& params);
  nlohmann::json code_actions(const nlohmann::json& params);

  void publish(const std::string& path);
  // A finding as the protocol has it, with its notes as related places.
  nlohmann::json diagnostic_json(const check::Diagnostic& found);
  // The book's document at params.textDocument and the byte at params.position.
  struct Place {
    std::size_t document;
    std::size_t offset;
  };
  Place place(const nlohmann::json& params);
  std::size_t document(const nlohmann::json& params);
  // The text of a file, the editor's where it is open.
  std::shared_ptr<const LinedText> text_of(const std::string& path);
  nlohmann::json range(const std::string& path, std::uint64_t from, std::uint64_t to);
  nlohmann::json location(std::size_t document, std::uint64_t from, std::uint64_t to);
  // The symbol name under the byte: a reference's or a definition's.
  std::optional<std::string> key_at(const Place& at) const;

  std::function<void(const nlohmann::json&)> send_;
  bool initialized_ = false;
  bool shut_down_ = false;
  std::optional<int> exit_status_;
  bool stale_ = false;
  PositionEncoding encoding_ = PositionEncoding::Utf16;
  std::unique_ptr<Book> book_;
  BookScan scan_;
  std::unordered_map<std::string, OpenDocument> open_;  // by absolute path
  // Texts of files that are not open, read when needed, until the next check.
  std::unordered_map<std::string, std::shared_ptr<const LinedText>> files_;
  // The documents that diagnostics were published for, to clear them when they go.
  std::unordered_map<std::string, bool> published_;
  // The last word about the checker's settings shown to the author.
  std::string settings_error_;
};

// Reads framed messages from `input` and writes to `output` until "exit" or the end of
// the input; the exit status: 0 after a shutdown request, 1 otherwise.
int serve(int input, int output);

}  // namespace kelvidor::lsp
