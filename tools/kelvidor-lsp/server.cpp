/*
 * Answers an editor's JSON-RPC messages about one book from the result of the last scan of it. The
 * read loop cuts its input into frames; each is parsed and goes on as a request, which gets an
 * answer, or a notification, which gets none. Notifications replace the held texts and mark the
 * scan stale; a new scan runs before the next request about the book, or once the input falls
 * quiet, and publishes diagnostics. Handlers turn a client position into a byte offset, look it up
 * in the scan, and turn offsets back into positions, both in the encoding settled by "initialize",
 * which has to come first.
 */
#include "server.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "book_file.hpp"
#include "document/symbol_names.hpp"
#include "file_uri.hpp"
#include "findings.hpp"
#include "rules.hpp"

namespace kelvidor::lsp {

using check::upper;
using nlohmann::json;

namespace {

// A request that fails, with the protocol's code and a message for the author.
struct RequestError {
  // The type does not derive from std::exception, so a catch of that base does not see it; handle
  // has a clause of its own for it on both the request and the notification path.
  int code;
  std::string message;
};

// The result refers into `object`, so it lives no longer than that value. A value that is no
// object counts as lacking the member, which turns a malformed message into an InvalidParams
// answer; a member of the wrong type shows up later, when the caller's get<>() throws a json
// exception, and handle answers that with the same code.
const json& field(const json& object, const char* name) {
  if (!object.is_object() || !object.contains(name)) {
    throw RequestError{errors::kInvalidParams, std::string("missing parameter '") + name + "'"};
  }
  return object.at(name);
}

// The normal form matters because the path is the key of open_ and is compared with the scan's
// paths: "/book/./ch1.txt" and "/book/ch1.txt" must come out as one document.
std::string path_param(const json& params) {
  const std::string uri = field(field(params, "textDocument"), "uri").get<std::string>();
  const std::optional<std::string> path = path_of_uri(uri);
  if (!path) throw RequestError{errors::kInvalidParams, "not a file URI: " + uri};
  return std::filesystem::path(*path).lexically_normal().string();
}

Position position_param(const json& position) {
  return {field(position, "line").get<std::uint64_t>(),
          field(position, "character").get<std::uint64_t>()};
}

// Severities go out as 1 for an error, 2 for a warning and 3 for a note. Note leaves the switch by
// break, so the function still returns a value on every path.
int severity_code(check::Severity severity) {
  switch (severity) {
    case check::Severity::Error:
      return 1;
    case check::Severity::Warning:
      return 2;
    case check::Severity::Note:
      break;
  }
  return 3;
}

// Strips control characters as well as blanks. The cast to unsigned char keeps bytes from 0x80 up,
// which are negative where char is signed, from passing as less than a space and being cut off.
std::string trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string kind_name(const Target& target) {
  switch (target.kind) {
    case SymbolKind::Figure:
      return "figure";
    case SymbolKind::Table:
      return "table";
    case SymbolKind::Heading:
      break;
  }
  return "heading";
}

// How an outline shows a heading or caption: its number and its text.
std::string outline_name(const Target& target, const ConfigBlock& config) {
  // The outer trim removes the joining space when one half is missing: "II.1." and " Rivers " give
  // "II.1. Rivers", and an empty number gives "Rivers". With both empty the kind stands in, so
  // that an outline entry has some text to show.
  std::string name = trimmed(shown_number(target, config) + " " + trimmed(target.title));
  return name.empty() ? kind_name(target) : name;
}

// The control file of a folder: BOOK.CTL when it is there, else the only *.CTL.
std::string find_control_file(const std::string& folder) {
  std::vector<std::string> found;
  // A folder that cannot be opened sets `error` and yields an empty listing, so the result is the
  // empty name, as for a folder without a control file.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && upper(name.substr(name.size() - 4)) == ".CTL" && entry.is_regular_file()) {
      found.push_back(name);
    }
  }
  // A directory lists its entries in no fixed order. Sorting makes the choice repeatable where
  // names differ only in case: "BOOK.CTL" sorts before "book.ctl" and is taken.
  std::sort(found.begin(), found.end());
  for (const std::string& name : found) {
    if (upper(name) == "BOOK.CTL") return name;
  }
  // Two or more candidates without a BOOK.CTL among them give the empty name instead of a guess;
  // document() then tells the author that no control file was found.
  return found.size() == 1 ? found.front() : std::string();
}

// The encoding of positions the server takes: UTF-8 when the client offers it, else
// UTF-16. Older clients offer the encodings under "offsetEncoding", and read the one
// taken from there too.
struct EncodingChoice {
  PositionEncoding encoding = PositionEncoding::Utf16;
  bool offset_encoding = false;
};

// Indexing a const json with a key it lacks is undefined, so each member is tested with contains
// before it is read. Keep that order when adding another capability.
EncodingChoice choose_encoding(const json& params) {
  EncodingChoice choice;
  if (!params.contains("capabilities") || !params["capabilities"].is_object()) return choice;
  const json& capabilities = params["capabilities"];
  const auto offers_utf8 = [](const json& offered) {
    return offered.is_array() && std::find(offered.begin(), offered.end(), "utf-8") != offered.end();
  };
  // A client that sends positionEncodings is judged by that list alone: if it has no "utf-8", the
  // result is UTF-16 even when "offsetEncoding" offers UTF-8.
  if (capabilities.contains("general") && capabilities["general"].is_object() &&
      capabilities["general"].contains("positionEncodings")) {
    if (offers_utf8(capabilities["general"]["positionEncodings"])) choice.encoding = PositionEncoding::Utf8;
  } else if (capabilities.contains("offsetEncoding")) {
    // Set whether or not UTF-8 is on offer, so that initialize reports the outcome under the older
    // name too, "utf-16" included.
    choice.offset_encoding = true;
    if (offers_utf8(capabilities["offsetEncoding"])) choice.encoding = PositionEncoding::Utf8;
  }
  return choice;
}

// The book's folder: the first workspace folder, else the root's URI or path, else the
// folder the server was started in.
std::string book_folder(const json& params) {
  // Each source is tried only while the folder is still empty. A URI that is not a "file:" URI
  // decodes to nothing and so falls through to the next source, just as a missing one does.
  std::string folder;
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
      !params["workspaceFolders"].empty()) {
    folder = path_of_uri(params["workspaceFolders"][0].value("uri", "")).value_or("");
  }
  if (folder.empty() && params.contains("rootUri") && params["rootUri"].is_string()) {
    folder = path_of_uri(params["rootUri"].get<std::string>()).value_or("");
  }
  if (folder.empty() && params.contains("rootPath") && params["rootPath"].is_string()) {
    folder = params["rootPath"].get<std::string>();
  }
  if (folder.empty()) folder = std::filesystem::current_path().string();
  return std::filesystem::path(folder).lexically_normal().string();
}

// The book as the client's initialization options name it, in its folder.
BookSettings book_settings(const json& params) {
  BookSettings settings;
  settings.folder = book_folder(params);
  const json options = params.contains("initializationOptions") &&
                               params["initializationOptions"].is_object()
                           ? params["initializationOptions"]
                           : json::object();
  // The default argument is evaluated first, so the folder is listed even when the client names
  // the control file. An option of the wrong type makes value() throw, which fails the request.
  settings.control_file = options.value("controlFile", find_control_file(settings.folder));
  settings.config_file = options.value("configFile", std::string("VRX.CFG"));
  settings.utf8 = options.value("utf8", false);
  settings.text = options.value("text", false);
  settings.settings_file = options.value("settingsFile", std::string());
  return settings;
}

// The new name of a rename as the scanner would read it after a marker; a name it
// would not read whole is refused with the reason.
SymbolName new_symbol_name(const std::string& wanted) {
  // The name is fed through the scanner's own SymbolName, character by character, so the rules for
  // names stay in one place. It may keep fewer characters than were typed, which is why rename
  // compares c_str() and not the typed text with the old key.
  SymbolName name;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!name.take(static_cast<unsigned char>(wanted[i]))) {
      throw RequestError{
          errors::kRequestFailed,
          wanted.empty() || i == 0 || wanted[i] == '-' || wanted[i] == '_'
              ? check::in_quotes(wanted) + " is not a valid name: " +
                    (i >= SymbolName::kLimit ? "a '-' or '_' after the tenth character ends it"
                                             : "a name has letters, digits, '-' and '_' only")
              : check::in_quotes(wanted) + " is not a valid name: a name has letters, digits, '-' and '_' only"};
    }
  }
  // An empty string passes the loop without a refusal, so it has to be caught here.
  if (name.empty()) throw RequestError{errors::kRequestFailed, "the new name is empty"};
  return name;
}

// What the server does, as the answer to "initialize" says it.
json capabilities(const char* encoding) {
  // What is announced here has to agree with the methods that request and notification dispatch
  // on. A provider listed without a branch there would be answered with "no such method".
  return {{"positionEncoding", encoding},
          {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
          {"completionProvider", {{"triggerCharacters", {"?", "P", "p"}}}},
          {"hoverProvider", true},
          {"definitionProvider", true},
          {"referencesProvider", true},
          {"renameProvider", {{"prepareProvider", true}}},
          {"documentSymbolProvider", true},
          {"workspaceSymbolProvider", true},
          {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}};
}

}  // namespace

// Both failures here are answered with a null id, since no id could be read from the message. The
// reader has already moved past the bad frame, so the next message is handled as usual.
void Server::receive(const Frame& frame) {
  if (frame.malformed) {
    send_({{"jsonrpc", "2.0"}, {"id", nullptr},
           {"error", {{"code", errors::kParseError}, {"message", frame.error}}}});
    return;
  }
  // The last argument turns parse exceptions off; a body that does not parse comes back as a
  // discarded value instead, which the next test looks for.
  json message = json::parse(frame.body, nullptr, false);
  if (message.is_discarded()) {
    send_({{"jsonrpc", "2.0"}, {"id", nullptr},
           {"error", {{"code", errors::kParseError}, {"message", "the body is no JSON"}}}});
    return;
  }
  handle(message);
}

void Server::handle(const json& message) {
  // An id counts when it is an integer or a string. A message with any other id, null included, is
  // handled as a notification and gets no answer if it names a method.
  const bool has_id = message.is_object() && message.contains("id") &&
                      (message["id"].is_number_integer() || message["id"].is_string());
  const json id = has_id ? message["id"] : json(nullptr);
  const auto fail = [&](int code, const std::string& text) {
    send_({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
  };
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // A response to a request of ours (none is sent) is let be.
    if (message.is_object() && (message.contains("result") || message.contains("error"))) return;
    fail(errors::kInvalidRequest, "a message needs a method");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const json params = message.contains("params") ? message["params"] : json::object();
  if (!has_id) {
    try {
      notification(method, params);
    } catch (const RequestError&) {
      // A notification has no answer, a faulty one included.
    } catch (const std::exception&) {
    }
    return;
  }
  // The order of the handlers below matters: json::exception derives from std::exception, so it
  // has to be caught first to be reported as bad parameters and not as an internal error.
  try {
    json result = request(method, params);
    send_({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
  } catch (const RequestError& error) {
    fail(error.code, error.message);
  } catch (const json::exception& error) {
    fail(errors::kInvalidParams, error.what());
  } catch (const std::exception& error) {
    // A fault of the machine, such as memory running out: this request fails, and the
    // server goes on with the next.
    fail(errors::kInternalError, error.what());
  }
}

json Server::request(const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) throw RequestError{errors::kInvalidRequest, "initialized already"};
    return initialize(params);
  }
  if (!initialized_) throw RequestError{errors::kServerNotInitialized, "not initialized yet"};
  if (shut_down_) throw RequestError{errors::kInvalidRequest, "the server is shut down"};
  // Answered ahead of the stale test, so shutting down does not wait for a scan. The process goes
  // on until "exit" arrives or the input ends; other requests are refused from here on.
  if (method == "shutdown") {
    shut_down_ = true;
    return nullptr;
  }
  // Every answer is about the book as it stands now.
  if (stale_) check();
  if (method == "textDocument/completion") return completion(params);
  if (method == "textDocument/hover") return hover(params);
  if (method == "textDocument/definition") return definition(params);
  if (method == "textDocument/references") return references(params);
  if (method == "textDocument/prepareRename") return prepare_rename(params);
  if (method == "textDocument/rename") return rename(params);
  if (method == "textDocument/documentSymbol") return document_symbols(params);
  if (method == "workspace/symbol") return workspace_symbols(params);
  if (method == "textDocument/codeAction") return code_actions(params);
  throw RequestError{errors::kMethodNotFound, "no such method: " + method};
}

void Server::notification(const std::string& method, const json& params) {
  // Taken in every state, before "initialize" too. The loop in serve looks at exit_status_ after
  // each frame and returns it, so frames still in the buffer are not handled.
  if (method == "exit") {
    exit_status_ = shut_down_ ? 0 : 1;
    return;
  }
  // Notifications that come too early or after the shutdown are dropped without a word, since they
  // have no answer that could carry an error.
  if (!initialized_ || shut_down_) return;
  if (method == "textDocument/didOpen") {
    did_open(params);
  } else if (method == "textDocument/didChange") {
    did_change(params);
  } else if (method == "textDocument/didClose") {
    did_close(params);
  } else if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") {
    // The files as they are now, the control file and the configuration among them.
    files_.clear();
    // Clearing files_ drops only the texts this class read from disk; the book is told separately,
    // so that its next scan takes the change into account as well.
    book_->files_changed();
    stale_ = true;
  }
}

json Server::initialize(const json& params) {
  initialized_ = true;
  const EncodingChoice choice = choose_encoding(params);
  encoding_ = choice.encoding;
  // The settings have to be worked out before the folder is changed below: book_folder may fall
  // back on the current folder, and the control file is looked for in the folder it returns.
  BookSettings settings = book_settings(params);
  // kelvidor runs in the book's folder: the names of the control file are taken from
  // there, and so is the configuration.
  std::error_code error;
  // The non-throwing form is used and its error is not looked at: when the folder cannot be
  // entered, the server answers all the same and stays where it was started.
  std::filesystem::current_path(settings.folder, error);
  book_ = std::make_unique<Book>(std::move(settings));
  stale_ = true;

  const char* const encoding = encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16";
  json answer = {{"capabilities", capabilities(encoding)},
                 {"serverInfo", {{"name", "kelvidor-lsp"}, {"version", KELVIDOR_VERSION}}}};
  if (choice.offset_encoding) answer["offsetEncoding"] = encoding;
  return answer;
}

// path_param has already checked that "textDocument" is there, so indexing it directly afterwards
// is defined. The check itself is left for later: stale_ lets several documents opened in a row
// share one scan.
void Server::did_open(const json& params) {
  const std::string path = path_param(params);
  OpenDocument& document = open_[path];
  document.version = field(params["textDocument"], "version").get<std::int64_t>();
  document.text = std::make_shared<LinedText>(field(params["textDocument"], "text").get<std::string>());
  book_->hold(path, document.text->text);
  stale_ = true;
}

void Server::did_change(const json& params) {
  const std::string path = path_param(params);
  const auto found = open_.find(path);
  if (found == open_.end()) return;
  OpenDocument& document = found->second;
  // The changes are applied to a copy, and the document takes it only after the loop. If one
  // change of the batch is malformed, the exception leaves the held text as it was before the
  // whole batch.
  std::string text = document.text->text;
  // The lines of the text before the first change are known; after it they are
  // counted again for each change that follows.
  std::optional<TextLines> changed_lines;
  const TextLines* lines = &document.text->lines;
  // Each change is given in positions of the text left by the one before it, so order counts. With
  // two ranged changes, the first uses the line table of the held text, and the second makes
  // `lines` null-checked and counted afresh from the edited copy.
  for (const json& change : field(params, "contentChanges")) {
    // A change without a range carries the whole text and replaces whatever earlier changes of the
    // batch produced.
    if (!change.contains("range")) {
      text = field(change, "text").get<std::string>();
      lines = nullptr;
      continue;
    }
    if (lines == nullptr) lines = &changed_lines.emplace(text);
    const std::size_t from =
        lines->offset(position_param(field(change["range"], "start")), encoding_);
    // An end that lies before the start is raised to it, so the length cannot wrap below zero and
    // the change becomes a plain insertion at `from`.
    const std::size_t to =
        std::max(from, lines->offset(position_param(field(change["range"], "end")), encoding_));
    text.replace(from, to - from, field(change, "text").get<std::string>());
    lines = nullptr;
  }
  if (params["textDocument"].contains("version")) {
    document.version = params["textDocument"]["version"].get<std::int64_t>();
  }
  // A new LinedText takes the place of the old one instead of being edited, so text and line table
  // always match, and a pointer handed out by text_of keeps the text it was given for.
  document.text = std::make_shared<LinedText>(std::move(text));
  book_->hold(path, document.text->text);
  stale_ = true;
}

// Once the path has left open_, text_of reads the file from disk again, and the next check sends
// the client an empty list for it.
void Server::did_close(const json& params) {
  const std::string path = path_param(params);
  open_.erase(path);
  book_->release(path);
  stale_ = true;
}

void Server::check() {
  // Cleared before the scan, not after it: if the scan throws, serve does not run the same scan
  // again at once but waits for a change that sets the flag.
  stale_ = false;
  files_.clear();
  if (!book_) return;
  scan_ = book_->scan();
  // A settings file that cannot be read is said once, not at every keystroke.
  if (scan_.settings_error != settings_error_) {
    // The message is remembered even when it is empty, so an error that goes away and later comes
    // back is reported a second time.
    settings_error_ = scan_.settings_error;
    if (!settings_error_.empty()) {
      send_({{"jsonrpc", "2.0"}, {"method", "window/showMessage"},
             {"params", {{"type", 1}, {"message", "kelvidor-lsp: " + settings_error_ +
                                                      "; the checker's rules are as by default"}}}});
    }
  }
  // Open documents without findings are published too, since an empty list is what removes the
  // diagnostics the client still shows from the scan before.
  for (const auto& [path, document] : open_) publish(path);
  // Closed documents lose their diagnostics.
  for (auto it = published_.begin(); it != published_.end();) {
    if (open_.count(it->first) == 0) {
      send_({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
             {"params", {{"uri", uri_of_path(it->first)}, {"diagnostics", json::array()}}}});
      // erase returns the next element; advancing the erased iterator instead would be undefined.
      it = published_.erase(it);
    } else {
      ++it;
    }
  }
}

// The checker counts in lines and columns, the client in its own encoding, so a location goes by
// way of byte offsets: column to offset through the line table, then offset to position in
// range(). An end before its start becomes an empty range at the start. Notes may lie in other
// files and are converted with the text of their own file.
json Server::diagnostic_json(const check::Diagnostic& found) {
  const std::string path = book_->path_of(found.location.file);
  const std::shared_ptr<const LinedText> text = text_of(path);
  const check::Location& at = found.location;
  const std::size_t from = text->lines.offset_of_column(at.line, at.column);
  const std::size_t to = std::max(from, text->lines.offset_of_column(at.line, at.end_column));
  json diagnostic = {{"range", range(path, from, to)},
                     {"severity", severity_code(found.severity)},
                     {"code", std::string(found.rule->code)},
                     {"source", "kelvidor-check"},
                     {"message", found.message}};
  json related = json::array();
  for (const check::Note& note : found.notes) {
    const std::string note_path = book_->path_of(note.location.file);
    const std::shared_ptr<const LinedText> note_text = text_of(note_path);
    const std::size_t start =
        note_text->lines.offset_of_column(note.location.line, note.location.column);
    const std::size_t end = std::max(
        start, note_text->lines.offset_of_column(note.location.line, note.location.end_column));
    related.push_back(
        {{"location", {{"uri", uri_of_path(note_path)}, {"range", range(note_path, start, end)}}},
         {"message", note.message}});
  }
  if (!related.empty()) diagnostic["relatedInformation"] = std::move(related);
  return diagnostic;
}

// check calls this for open documents, so findings in files that are not open are not sent. The
// entry in published_ is what lets a later check clear the list once the document is closed.
void Server::publish(const std::string& path) {
  json diagnostics = json::array();
  for (const check::Diagnostic& found : scan_.diagnostics) {
    if (book_->path_of(found.location.file) == path) diagnostics.push_back(diagnostic_json(found));
  }
  json params = {{"uri", uri_of_path(path)}, {"diagnostics", std::move(diagnostics)}};
  if (const auto found = open_.find(path); found != open_.end()) params["version"] = found->second.version;
  send_({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", std::move(params)}});
  published_[path] = true;
}

// The order of the lookups is the rule: the text held for an open document wins over the disk, and
// a file is read from disk at most once until files_ is cleared. The pointer is shared, so a
// caller's text outlives that clearing.
std::shared_ptr<const LinedText> Server::text_of(const std::string& path) {
  if (const auto found = open_.find(path); found != open_.end()) return found->second.text;
  if (const auto found = files_.find(path); found != files_.end()) return found->second;
  const check::BookFile file = check::BookFile::open(path, false);
  const auto bytes = file.bytes();
  // The bytes are copied into a string because they belong to `file`, which ends with this
  // function.
  auto text = std::make_shared<const LinedText>(
      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  files_.emplace(path, text);
  return text;
}

json Server::range(const std::string& path, std::uint64_t from, std::uint64_t to) {
  const std::shared_ptr<const LinedText> text = text_of(path);
  const Position start = text->lines.position(static_cast<std::size_t>(from), encoding_);
  const Position end = text->lines.position(static_cast<std::size_t>(to), encoding_);
  return {{"start", {{"line", start.line}, {"character", start.character}}},
          {"end", {{"line", end.line}, {"character", end.character}}}};
}

// `document` is an index into scan_.paths, scan_.documents and scan_.names alike. It holds for the
// current scan and must not be kept across a check.
json Server::location(std::size_t document, std::uint64_t from, std::uint64_t to) {
  const std::string& path = scan_.paths[document];
  return {{"uri", uri_of_path(path)}, {"range", range(path, from, to)}};
}

// Maps the request's document to its index in the scan. A file that the book does not include, or
// a book that is not configured, ends the request with a message naming the control file, so
// callers can index the scan's lists with the result.
std::size_t Server::document(const json& params) {
  const std::string path = path_param(params);
  const std::optional<std::size_t> found = scan_.document_of(path);
  if (!found || !scan_.configured) {
    throw RequestError{errors::kRequestFailed,
                       std::filesystem::path(path).filename().string() +
                           " is not a document of the book" +
                           (book_->settings().control_file.empty()
                                ? std::string(" (no control file found)")
                                : " " + book_->settings().control_file)};
  }
  return *found;
}

// The offset is taken from the same text that text_of gives the other handlers, so it can be
// compared directly with the byte offsets in the index once request has brought the scan up to
// date.
Server::Place Server::place(const json& params) {
  const std::size_t at = document(params);
  const std::shared_ptr<const LinedText> text = text_of(scan_.paths[at]);
  return {at, text->lines.offset(position_param(field(params, "position")), encoding_)};
}

// Both ends count as inside, so a caret just behind the last letter still finds the name: with the
// marker at 20 and name_end at 25, offsets 20 to 25 match. References are tried before targets,
// and entries without a name are passed over because they have no symbol.
std::optional<std::string> Server::key_at(const Place& at) const {
  const DocumentIndex& index = *scan_.documents[at.document];
  for (const Reference& reference : index.references) {
    if (!reference.key.empty() && at.offset >= reference.marker && at.offset <= reference.name_end) {
      return reference.key;
    }
  }
  for (const Target& target : index.targets) {
    if (!target.key.empty() && at.offset >= target.marker && at.offset <= target.name_end) {
      return target.key;
    }
  }
  return std::nullopt;
}

json Server::definition(const json& params) {
  const Place at = place(params);
  const std::optional<std::string> key = key_at(at);
  if (!key) return nullptr;
  // A name the book refers to but does not define has no entry here, and the answer is null, as it
  // is when no name is under the caret.
  const auto found = scan_.definitions.find(*key);
  if (found == scan_.definitions.end()) return nullptr;
  const Target& target = scan_.documents[found->second.document]->targets[found->second.target];
  return location(found->second.document, target.name_start, target.name_end);
}

json Server::references(const json& params) {
  const Place at = place(params);
  const std::optional<std::string> key = key_at(at);
  json locations = json::array();
  if (!key) return locations;
  const bool declaration = params.contains("context") && params["context"].value("includeDeclaration", false);
  for (std::size_t d = 0; d < scan_.documents.size(); ++d) {
    if (declaration) {
      // Each target with this key is listed, so a name defined twice shows both places, while
      // definition goes to the single one in scan_.definitions.
      for (const Target& target : scan_.documents[d]->targets) {
        if (target.key == *key) locations.push_back(location(d, target.name_start, target.name_end));
      }
    }
    for (const Reference& reference : scan_.documents[d]->references) {
      if (reference.key == *key) locations.push_back(location(d, reference.name_start, reference.name_end));
    }
  }
  return locations;
}

json Server::completion(const json& params) {
  const Place at = place(params);
  const Reference* open = nullptr;
  for (const Reference& reference : scan_.documents[at.document]->references) {
    // A name not typed yet has name_start equal to name_end, and a caret at exactly that byte
    // still matches, so names are offered right after the marker. Before the marker or on it there
    // is no match.
    if (at.offset >= reference.name_start && at.offset <= reference.name_end) open = &reference;
  }
  json items = json::array();
  if (open == nullptr) return {{"isIncomplete", false}, {"items", items}};
  // The range covers the whole name, not just the part before the caret, so accepting an entry
  // replaces all of it and leaves no old letters behind.
  const json replaced = range(scan_.paths[at.document], open->name_start, open->name_end);
  for (std::size_t d = 0; d < scan_.documents.size(); ++d) {
    const std::vector<Target>& targets = scan_.documents[d]->targets;
    for (std::size_t t = 0; t < targets.size(); ++t) {
      const Target& target = targets[t];
      if (target.key.empty()) continue;
      // at() relies on each named target having its key in scan_.definitions. Where a key is
      // defined more than once, only the target recorded there is offered, because its number is
      // the one the references get.
      const TargetAt& first = scan_.definitions.at(target.key);
      if (first.document != d || first.target != t) continue;
      // The detail shows what the marker at hand would write: the number after "?", the page after
      // "P".
      const std::string value = open->number ? reference_number(target, scan_.config)
                                             : reference_page(target, scan_.config);
      items.push_back({{"label", target.written},
                       {"kind", 18},
                       {"detail", value + "  " + outline_name(target, scan_.config)},
                       {"documentation", kind_name(target) + " in " + scan_.names[d] + ", page " +
                                             reference_page(target, scan_.config)},
                       {"filterText", target.written},
                       {"textEdit", {{"range", replaced}, {"newText", target.written}}}});
    }
  }
  return {{"isIncomplete", false}, {"items", items}};
}

json Server::hover(const json& params) {
  const Place at = place(params);
  const DocumentIndex& index = *scan_.documents[at.document];
  // Three cases are told apart here: a marker without a name, a name without a definition, and a
  // resolved reference with its value. The range includes the marker, so hovering over the "?" or
  // "P" itself works too.
  for (const Reference& reference : index.references) {
    if (at.offset < reference.marker || at.offset > reference.name_end) continue;
    std::string text;
    const Target* target = scan_.definition(reference.key);
    const std::string marker = std::string(reference.number ? "?" : "P") + reference.written;
    if (reference.key.empty()) {
      text = "A reference without a name: kelvidor writes nothing here.";
    } else if (target == nullptr) {
      text = "`" + marker + "`: " + check::in_quotes(reference.written) +
             " is not defined in the book; kelvidor writes nothing here.";
    } else {
      const std::string value = reference.number ? reference_number(*target, scan_.config)
                                                 : reference_page(*target, scan_.config);
      text = "**" + value + "**: kelvidor writes ";
      text += value;
      text += " here, the ";
      text += reference.number ? "number" : "page";
      text += " of the ";
      text += kind_name(*target);
      text += ' ';
      text += outline_name(*target, scan_.config);
      text += " (page ";
      text += reference_page(*target, scan_.config);
      text += ')';
    }
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range", range(scan_.paths[at.document], reference.marker, reference.name_end)}};
  }
  for (const Target& target : index.targets) {
    if (at.offset < target.marker || at.offset > target.name_end) continue;
    std::string text = "**" + outline_name(target, scan_.config) + "**: " + kind_name(target);
    // Captions carry level 0, so only headings mention one.
    if (target.level != 0) text += " of level " + std::to_string(target.level);
    text += ", page " + reference_page(target, scan_.config);
    if (!target.key.empty()) {
      text += "; `?" + target.written + "` writes " + reference_number(target, scan_.config) + ", `P" +
              target.written + "` writes " + reference_page(target, scan_.config);
    }
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range", range(scan_.paths[at.document], target.marker, target.name_end)}};
  }
  return nullptr;
}

// Follows the same search as key_at, bounds and order included, but needs the entry itself and not
// just its key; the two have to stay in step, or a rename would act on another symbol than the one
// shown. The range leaves out the marker, which a rename does not touch.
json Server::prepare_rename(const json& params) {
  const Place at = place(params);
  const DocumentIndex& index = *scan_.documents[at.document];
  for (const Reference& reference : index.references) {
    if (!reference.key.empty() && at.offset >= reference.marker && at.offset <= reference.name_end) {
      return {{"range", range(scan_.paths[at.document], reference.name_start, reference.name_end)},
              {"placeholder", reference.written}};
    }
  }
  for (const Target& target : index.targets) {
    if (!target.key.empty() && at.offset >= target.marker && at.offset <= target.name_end) {
      return {{"range", range(scan_.paths[at.document], target.name_start, target.name_end)},
              {"placeholder", target.written}};
    }
  }
  throw RequestError{errors::kRequestFailed, "there is no symbol name here to rename"};
}

json Server::rename(const json& params) {
  const Place at = place(params);
  const std::optional<std::string> key = key_at(at);
  if (!key) throw RequestError{errors::kRequestFailed, "there is no symbol name here to rename"};
  const std::string wanted = field(params, "newName").get<std::string>();
  SymbolName name = new_symbol_name(wanted);
  const std::string new_key = name.c_str();
  // When the new spelling comes down to the old key, the symbol stays the same and would collide
  // with itself, so the test for a taken name is skipped; the written names are still replaced.
  if (new_key != *key) refuse_taken_name(wanted, new_key);
  return {{"changes", rename_edits(*key, name, wanted)}};
}

// Tests the key and not the typed name, since two different spellings can share one key. Names
// that are only referred to count as taken too: a dangling reference would otherwise begin to
// resolve to the renamed symbol.
void Server::refuse_taken_name(const std::string& wanted, const std::string& new_key) const {
  if (const Target* other = scan_.definition(new_key)) {
    throw RequestError{errors::kRequestFailed,
                       check::in_quotes(wanted) + " is cut to " + check::in_quotes(new_key) + ", the name of " +
                           kind_name(*other) + " " + check::in_quotes(other->written) +
                           " already: two symbols would be one"};
  }
  for (const auto& indexed : scan_.documents) {
    const DocumentIndex& index = *indexed;
    for (const Reference& reference : index.references) {
      if (reference.key == new_key) {
        throw RequestError{errors::kRequestFailed,
                           check::in_quotes(wanted) + " is cut to " + check::in_quotes(new_key) +
                               ", a name the book refers to already"};
      }
    }
  }
}

// Collects the edits of all documents before anything is returned, so one refused place refuses
// the whole rename and the client gets no partial set. The edits carry the name as typed, not the
// key.
json Server::rename_edits(const std::string& key, const SymbolName& name, const std::string& wanted) {
  json changes = json::object();
  const auto edit = [&](std::size_t d, std::uint64_t from, std::uint64_t to) {
    const std::string& path = scan_.paths[d];
    // The byte after the name ended it; it must end the new one too.
    const std::shared_ptr<const LinedText> text = text_of(path);
    if (to < text->text.size()) {
      // A copy is extended by the following byte to see whether the scanner would read on. For
      // example, a '-' past the length limit ended a long old name, but after a shorter new one it
      // would become part of the name. At the end of the text there is no byte to test.
      SymbolName joined = name;
      if (joined.take(static_cast<unsigned char>(text->text[static_cast<std::size_t>(to)]))) {
        throw RequestError{errors::kRequestFailed,
                           check::in_quotes(wanted) + " would run into the " +
                               check::in_quotes(std::string(1, text->text[static_cast<std::size_t>(to)])) +
                               " after it in " + scan_.names[d]};
      }
    }
    // The first push_back for a document turns the null value that operator[] creates into an
    // array, so documents without an edit do not appear in the result.
    changes[uri_of_path(path)].push_back({{"range", range(path, from, to)}, {"newText", wanted}});
  };
  for (std::size_t d = 0; d < scan_.documents.size(); ++d) {
    for (const Target& target : scan_.documents[d]->targets) {
      if (target.key == key) edit(d, target.name_start, target.name_end);
    }
    for (const Reference& reference : scan_.documents[d]->references) {
      if (reference.key == key) edit(d, reference.name_start, reference.name_end);
    }
  }
  return changes;
}

json Server::document_symbols(const json& params) {
  const std::size_t d = document(params);
  const std::shared_ptr<const LinedText> text = text_of(scan_.paths[d]);
  json top = json::array();
  // The open headings, deepest last, each as the path of indexes down to it.
  std::vector<std::pair<int, json*>> open;
  std::vector<json> roots;
  // Gives the end of the line holding `offset`, without its line break: if the next line starts at
  // 58 and bytes 56 and 57 are CR LF, the result is 56. The last line ends with the text. The
  // encoding passed to position() does not matter here, as only the line number is used.
  const auto line_end = [&](std::uint64_t offset) {
    const Position start = text->lines.position(static_cast<std::size_t>(offset), PositionEncoding::Utf8);
    const std::size_t next = start.line + 1 < text->lines.line_count()
                                 ? text->lines.line_start(static_cast<std::size_t>(start.line + 1))
                                 : text->text.size();
    std::size_t end = next;
    while (end > offset && (text->text[end - 1] == '\n' || text->text[end - 1] == '\r')) --end;
    return end;
  };
  for (const Target& target : scan_.documents[d]->targets) {
    json symbol = {{"name", outline_name(target, scan_.config)},
                   {"kind", target.level != 0 ? 15 : 26},
                   {"range", range(scan_.paths[d], target.marker, line_end(target.marker))},
                   {"selectionRange", range(scan_.paths[d], target.marker, target.name_end)},
                   {"children", json::array()}};
    if (!target.written.empty()) symbol["detail"] = target.written;
    // Captions are ranked 10, below heading levels 1 to 9, so they close no heading and land under
    // the deepest open one. For levels 1, 2, 2, caption, 1, the second 2 closes the first, the
    // caption goes under that second 2, and the last 1 closes both and becomes a new top entry.
    const int level = target.level != 0 ? target.level : 10;
    while (!open.empty() && open.back().first >= level) open.pop_back();
    // The pointers in `open` stay valid because an array grows only after its own elements have
    // been popped: entries go into the children of the deepest open heading, or into `top` when
    // none is open. Pushing into any other array could move a heading that is still pointed to.
    json& siblings = open.empty() ? top : (*open.back().second)["children"];
    siblings.push_back(std::move(symbol));
    if (target.level != 0) open.emplace_back(level, &siblings.back());
  }
  return top;
}

json Server::workspace_symbols(const json& params) {
  // Query and names are both put through upper, so case does not matter. An empty query matches
  // everything.
  const std::string query = upper(params.value("query", ""));
  json symbols = json::array();
  // Unlike the requests about one document, this one answers with an empty list when no book is
  // configured, since it has no document to name in an error.
  if (!scan_.configured) return symbols;
  for (std::size_t d = 0; d < scan_.documents.size(); ++d) {
    for (const Target& target : scan_.documents[d]->targets) {
      const std::string name = outline_name(target, scan_.config);
      if (!query.empty() && upper(name).find(query) == std::string::npos &&
          upper(target.written).find(query) == std::string::npos) {
        continue;
      }
      symbols.push_back({{"name", name},
                         {"kind", target.level != 0 ? 15 : 26},
                         {"location", location(d, target.marker, target.name_end)},
                         {"containerName", scan_.names[d]}});
    }
  }
  return symbols;
}

json Server::code_actions(const json& params) {
  const std::size_t d = document(params);
  const std::string& path = scan_.paths[d];
  const std::shared_ptr<const LinedText> text = text_of(path);
  const json& wanted = field(params, "range");
  const std::size_t from = text->lines.offset(position_param(field(wanted, "start")), encoding_);
  const std::size_t to = text->lines.offset(position_param(field(wanted, "end")), encoding_);
  json actions = json::array();
  // The checker's fixes of the findings on the lines asked about.
  for (const check::Diagnostic& found : scan_.diagnostics) {
    if (found.fixes.empty() || book_->path_of(found.location.file) != path) continue;
    const std::size_t at = text->lines.offset_of_column(found.location.line, found.location.column);
    const std::size_t end =
        text->lines.offset_of_column(found.location.line, found.location.end_column);
    // Ranges that merely touch count as a match, so a bare caret at either edge works: for a
    // finding at bytes 10 to 14, a caret at 14 gets the actions and one at 15 does not.
    if (end < from || at > to) continue;
    for (const check::Fix& fix : found.fixes) {
      const std::string fix_path = book_->path_of(fix.location.file);
      // The edit may belong to another file than the finding, so its range is computed from the
      // text of fix_path and filed under that file's URI.
      const json edit = {{"range", range(fix_path, fix.offset, fix.offset + fix.length)},
                         {"newText", fix.replacement}};
      actions.push_back({{"title", fix.description},
                         {"kind", "quickfix"},
                         {"isPreferred", fix.safe},
                         {"diagnostics", json::array({diagnostic_json(found)})},
                         {"edit", {{"changes", {{uri_of_path(fix_path), json::array({edit})}}}}}});
    }
  }
  return actions;
}

namespace {

// write may take only part of the bytes, so it is repeated from where it stopped; an interruption
// by a signal is retried. False means the descriptor takes no more, and some of the bytes may be
// out already.
bool write_all_to(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

int serve(int input, int output) {
  const auto write_all = [output](const std::string& bytes) { return write_all_to(output, bytes); };
  // Once a write has failed this stays false and nothing more is sent, because a message after a
  // half-written one would be read as part of its body.
  bool writable = true;
  Server server([&](const json& message) {
    // Text that is not valid UTF-8 would make dump throw; the replace handler puts a substitute
    // character in its place. The header gives the length in bytes of the finished body, so it has
    // to be computed after the dump.
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    writable = writable && write_all("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  MessageReader reader;
  char block[65536];
  for (;;) {
    // Handles all whole frames before reading again, as one read may bring several messages. A
    // partial frame stays in the reader until more bytes come.
    while (std::optional<Frame> frame = reader.next()) {
      server.receive(*frame);
      if (server.exit_status()) return *server.exit_status();
    }
    // Tested once the buffered frames are done and before the blocking read, so a client that has
    // closed its end of the output does not leave the server waiting.
    if (!writable) return 1;
    // A burst of edits is checked once, when no more of it is waiting.
    if (server.stale()) {
      pollfd waiting{input, POLLIN, 0};
      // A timeout of 0 makes poll return at once, and 0 ready descriptors means that no input is
      // waiting. With input ready the check is put off and the bytes are read first; a request
      // among them still gets a fresh scan, since request checks by itself.
      if (::poll(&waiting, 1, 0) == 0) {
        try {
          server.check();
        } catch (const std::exception& error) {
          // The findings stay as they were; the next change checks again.
          (void)write_all_to(2, std::string("kelvidor-lsp: ") + error.what() + "\n");
        }
        continue;
      }
    }
    const ssize_t count = ::read(input, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    // The end of the input without an "exit" message lands here, and so does a failed read; the
    // status depends on whether "shutdown" came first.
    if (count <= 0) return server.shut_down() ? 0 : 1;
    reader.feed(std::string_view(block, static_cast<std::size_t>(count)));
  }
}

}  // namespace kelvidor::lsp
