#!/usr/bin/env python3
"""Drives kelvidor-lsp on a copy of the example book: every request it serves, the
errors it answers with, the encodings of positions and the exit statuses, each answer
compared exactly; and hover on every reference shows what kelvidor writes there.

usage: driver_test.py KELVIDOR_LSP KELVIDOR BOOK_FOLDER VRX.CFG
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from lsp_client import Client  # noqa: E402

SERVER, KELVIDOR, BOOK, CONFIG = (os.path.abspath(a) for a in sys.argv[1:5])


def pos(line, character):
    return {"line": line, "character": character}


def rng(line, start, end, end_line=None):
    return {"start": pos(line, start), "end": pos(line if end_line is None else end_line, end)}


class Book:
    """A copy of the example book in a temporary folder."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kelvidor-lsp-")
        shutil.copytree(BOOK, self.folder, dirs_exist_ok=True)
        shutil.copy(CONFIG, os.path.join(self.folder, "VRX.CFG"))

    def uri(self, name):
        return "file://" + os.path.join(self.folder, name)

    def text(self, name):
        with open(os.path.join(self.folder, name), "rb") as document:
            return document.read().decode("latin-1")

    def remove(self):
        shutil.rmtree(self.folder)


def start(book, utf8=False, options=None):
    client = Client(SERVER, book.folder)
    capabilities = {"general": {"positionEncodings": ["utf-8", "utf-16"]}} if utf8 else {}
    params = {"rootUri": "file://" + book.folder, "capabilities": capabilities}
    if options is not None:
        params["initializationOptions"] = options
    answer = client.request("initialize", params)
    client.notify("initialized", {})
    return client, answer


def open_document(client, book, name, text=None, version=1):
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": book.uri(name), "languageId": "kelvidor", "version": version,
        "text": book.text(name) if text is None else text}})


def at(book, name, line, character):
    return {"textDocument": {"uri": book.uri(name)}, "position": pos(line, character)}


class Requests(unittest.TestCase):
    """One server on the example book, CH1.DOC open with two planted references."""

    @classmethod
    def setUpClass(cls):
        cls.book = Book()
        cls.client, cls.answer = start(cls.book)
        cls.planted = cls.book.text("CH1.DOC") + "See ..?nowhere and ..?sensor.\nA lost .. blank\n"
        open_document(cls.client, cls.book, "CH1.DOC", cls.planted)

    @classmethod
    def tearDownClass(cls):
        cls.client.request("shutdown", None)
        cls.client.notify("exit", None)
        cls.client.wait()
        cls.book.remove()

    def result(self, method, params):
        answer = self.client.request(method, params)
        self.assertNotIn("error", answer)
        return answer["result"]

    def test_initialize_states_what_the_server_does(self):
        self.assertEqual(self.answer["result"]["capabilities"], {
            "positionEncoding": "utf-16",
            "textDocumentSync": {"openClose": True, "change": 2, "save": {"includeText": False}},
            "completionProvider": {"triggerCharacters": ["?", "P", "p"]},
            "hoverProvider": True,
            "definitionProvider": True,
            "referencesProvider": True,
            "renameProvider": {"prepareProvider": True},
            "documentSymbolProvider": True,
            "workspaceSymbolProvider": True,
            "codeActionProvider": {"codeActionKinds": ["quickfix"]}})
        self.assertEqual(self.answer["result"]["serverInfo"]["name"], "kelvidor-lsp")

    def test_diagnostics_of_the_planted_references(self):
        params = self.client.diagnostics(self.book.uri("CH1.DOC"))
        self.assertEqual(params["version"], 1)
        self.assertEqual(params["diagnostics"], [
            {"range": rng(42, 7, 14), "severity": 1, "code": "undefined-symbol",
             "source": "kelvidor-check", "message": "undefined symbol 'nowhere'"},
            {"range": rng(42, 22, 28), "severity": 1, "code": "undefined-symbol",
             "source": "kelvidor-check",
             "message": "undefined symbol 'sensor'; did you mean 'sensors'?"},
            {"range": rng(43, 7, 10), "severity": 2, "code": "lost-blank",
             "source": "kelvidor-check",
             "message": "the blank after these lead-in characters is lost from the copy: no "
                        "command follows; TEXT/E (the server's \"text\" option) keeps it"}])

    def test_definition_of_a_reference_in_another_document(self):
        self.assertEqual(self.result("textDocument/definition", at(self.book, "CH1.DOC", 7, 10)),
                         {"uri": self.book.uri("CH2.DOC"), "range": rng(0, 4, 11)})
        # An undefined name has none; plain text names nothing.
        self.assertIsNone(self.result("textDocument/definition", at(self.book, "CH1.DOC", 42, 9)))
        self.assertIsNone(self.result("textDocument/definition", at(self.book, "CH1.DOC", 1, 3)))

    def test_references_across_the_book(self):
        params = at(self.book, "CH2.DOC", 0, 6)
        params["context"] = {"includeDeclaration": True}
        self.assertEqual(self.result("textDocument/references", params), [
            {"uri": self.book.uri("CH1.DOC"), "range": rng(7, 11, 18)},
            {"uri": self.book.uri("CH1.DOC"), "range": rng(7, 44, 51)},
            {"uri": self.book.uri("CH1.DOC"), "range": rng(25, 22, 29)},
            {"uri": self.book.uri("CH1.DOC"), "range": rng(36, 11, 18)},
            {"uri": self.book.uri("CH2.DOC"), "range": rng(0, 4, 11)}])

    def test_completion_after_a_reference_marker(self):
        items = self.result("textDocument/completion", at(self.book, "CH1.DOC", 42, 22))["items"]
        self.assertEqual([(item["label"], item["detail"]) for item in items], [
            ("why", "1  I. Why keep a weather station"),
            ("goals", "1.1  I.1. What the station measures"),
            ("quantities", "1-1  Table I-1 The quantities and their units"),
            ("parts", "1.2  I.2. What you need"),
            ("layout", "1.3  I.3. How this book is laid out"),
            ("sensors", "2  II. Sensors"),
            ("shield", "2.1  II.1. Temperature and humidity"),
            ("shieldfig", "2-1  Figure II-1 A radiation shield made from plant saucers"),
            ("calib", "2.1.1  II.1.1. Calibration"),
            ("wind", "2.2  II.2. Wind"),
            ("vane", "2-2  Figure II-2 The cup anemometer and the wind vane"),
            ("masts", "2-1  Table II-1 Mounting heights"),
            ("rain", "2.3  II.3. Rain"),
            ("wiring", "2.4  II.4. Wiring"),
            ("logging", "3  III. Logging and reporting"),
            ("storage", "3.1  III.1. Storing the readings"),
            ("format", "3-1  Table III-1 The fields of a log line"),
            ("pins", "3-2  Table III-2 The connections of the logger"),
            ("report", "3.2  III.2. Daily reports"),
            ("chart", "3-1  Figure III-1 A day of readings"),
            ("sharing", "3.2.1  III.2.1. Sharing the reports")])
        self.assertEqual(items[5]["textEdit"], {"range": rng(42, 22, 28), "newText": "sensors"})
        # After a page reference, the pages.
        items = self.result("textDocument/completion", at(self.book, "CH1.DOC", 7, 46))["items"]
        self.assertEqual(items[5]["detail"], "2-1  II. Sensors")
        # Nowhere else.
        self.assertEqual(self.result("textDocument/completion", at(self.book, "CH1.DOC", 2, 5))["items"], [])

    def test_hover_on_references_and_headings(self):
        cases = [
            (at(self.book, "CH1.DOC", 7, 10),
             "**2**: kelvidor writes 2 here, the number of the heading II. Sensors (page 2-1)",
             rng(7, 8, 18)),
            (at(self.book, "CH1.DOC", 7, 44),
             "**2-1**: kelvidor writes 2-1 here, the page of the heading II. Sensors (page 2-1)",
             rng(7, 41, 51)),
            (at(self.book, "CH1.DOC", 42, 9),
             "`?nowhere`: 'nowhere' is not defined in the book; kelvidor writes nothing here.",
             rng(42, 4, 14)),
            (at(self.book, "CH2.DOC", 5, 3),
             "**II.1. Temperature and humidity**: heading of level 2, page 2-1; `?shield` writes "
             "2.1, `Pshield` writes 2-1", rng(5, 0, 10)),
            (at(self.book, "CH2.DOC", 11, 1),
             "**Figure II-1 A radiation shield made from plant saucers**: figure, page 2-1; "
             "`?shieldfig` writes 2-1, `Pshieldfig` writes 2-1", rng(11, 0, 12)),
        ]
        for params, text, where in cases:
            with self.subTest(text=text):
                self.assertEqual(self.result("textDocument/hover", params),
                                 {"contents": {"kind": "markdown", "value": text}, "range": where})
        self.assertIsNone(self.result("textDocument/hover", at(self.book, "CH1.DOC", 2, 5)))

    def test_rename_across_the_book(self):
        self.assertEqual(self.result("textDocument/prepareRename", at(self.book, "CH1.DOC", 7, 12)),
                         {"range": rng(7, 11, 18), "placeholder": "sensors"})
        params = at(self.book, "CH1.DOC", 7, 12)
        params["newName"] = "probes"
        edit = lambda line, start, end: {"range": rng(line, start, end), "newText": "probes"}
        self.assertEqual(self.result("textDocument/rename", params), {"changes": {
            self.book.uri("CH1.DOC"): [edit(7, 11, 18), edit(7, 44, 51), edit(25, 22, 29),
                                       edit(36, 11, 18)],
            self.book.uri("CH2.DOC"): [edit(0, 4, 11)]}})

    def test_rename_refused_with_the_reason(self):
        cases = [
            ("quantitiesX", -32803, "'quantitiesX' is cut to 'QUANTITIES', the name of table "
                                   "'quantities' already: two symbols would be one"),
            ("Goals", None, None),
            ("no way", -32803, "'no way' is not a valid name: a name has letters, digits, '-' and "
                               "'_' only"),
            ("abcdefghij-k", -32803, "'abcdefghij-k' is not a valid name: a '-' or '_' after the "
                                     "tenth character ends it"),
            ("nowhere", -32803, "'nowhere' is cut to 'NOWHERE', a name the book refers to already"),
        ]
        for name, code, message in cases:
            with self.subTest(name=name):
                params = at(self.book, "CH1.DOC", 9, 6)
                params["newName"] = name
                answer = self.client.request("textDocument/rename", params)
                if code is None:
                    self.assertIn("result", answer)
                else:
                    self.assertEqual(answer["error"], {"code": code, "message": message})
        answer = self.client.request("textDocument/prepareRename", at(self.book, "CH1.DOC", 2, 5))
        self.assertEqual(answer["error"]["code"], -32803)

    def test_document_symbols_are_the_outline(self):
        symbols = self.result("textDocument/documentSymbol", {"textDocument": {"uri": self.book.uri("CH2.DOC")}})

        def outline(entries, depth=0):
            lines = []
            for entry in entries:
                lines.append("  " * depth + entry["name"])
                lines.extend(outline(entry["children"], depth + 1))
            return lines

        self.assertEqual(outline(symbols), [
            "II. Sensors",
            "  II.1. Temperature and humidity",
            "    Figure II-1 A radiation shield made from plant saucers",
            "    II.1.1. Calibration",
            "      II.1.1.a) An ice bath",
            "  II.2. Wind",
            "    Figure II-2 The cup anemometer and the wind vane",
            "    Table II-1 Mounting heights",
            "  II.3. Rain",
            "  II.4. Wiring"])
        self.assertEqual(symbols[0]["range"], rng(0, 0, 19))
        self.assertEqual(symbols[0]["selectionRange"], rng(0, 0, 11))

    def test_workspace_symbols(self):
        found = self.result("workspace/symbol", {"query": "wind"})
        self.assertEqual([(s["name"], s["location"]["uri"], s["containerName"]) for s in found], [
            ("II.2. Wind", self.book.uri("CH2.DOC"), "CH2.DOC"),
            ("Figure II-2 The cup anemometer and the wind vane", self.book.uri("CH2.DOC"), "CH2.DOC")])
        # Every heading and caption, named or not.
        self.assertEqual(len(self.result("workspace/symbol", {"query": ""})), 23)

    def test_quick_fixes_are_the_checkers_fixes(self):
        params = {"textDocument": {"uri": self.book.uri("CH1.DOC")}, "range": rng(42, 0, 40, 43),
                  "context": {"diagnostics": []}}
        actions = self.result("textDocument/codeAction", params)
        self.assertEqual([(a["title"], a["kind"], a["isPreferred"], a["diagnostics"][0]["code"],
                           a["edit"]) for a in actions], [
            ("replace 'sensor' with 'sensors'", "quickfix", True, "undefined-symbol",
             {"changes": {self.book.uri("CH1.DOC"): [{"range": rng(42, 22, 28), "newText": "sensors"}]}}),
            ("insert '?..' after the lead-in characters to keep the blanks", "quickfix", True,
             "lost-blank",
             {"changes": {self.book.uri("CH1.DOC"): [{"range": rng(43, 9, 9), "newText": "?.."}]}})])
        # None where no finding has a fix.
        params["range"] = rng(7, 0, 5)
        self.assertEqual(self.result("textDocument/codeAction", params), [])

    def test_errors_and_the_server_goes_on(self):
        framed = lambda body: b"Content-Length: %d\r\n\r\n%s" % (len(body), body)
        cases = [
            (framed(b"{{{{{"), -32700),
            (b"Content-Type: x\r\n\r\n", -32700),
            (b"Content-Length: many\r\n\r\n", -32700),
            (framed(b'{"jsonrpc":"2.0","id":99,"method":"no/such"}'), -32601),
            (framed(b'{"jsonrpc":"2.0","id":98,"method":"textDocument/hover","params":1}'), -32602),
            (framed(b'{"jsonrpc":"2.0","id":97,"method":"textDocument/hover","params":{}}'), -32602),
            (framed(b'{"jsonrpc":"2.0","id":96}'), -32600),
        ]
        for data, code in cases:
            with self.subTest(data=data):
                self.client.send_bytes(data)
                self.assertEqual(self.client.read()["error"]["code"], code)
        outside = {"textDocument": {"uri": "file:///nowhere/X.DOC"}, "position": pos(0, 0)}
        answer = self.client.request("textDocument/hover", outside)
        self.assertEqual(answer["error"], {
            "code": -32803, "message": "X.DOC is not a document of the book BOOK.CTL"})
        self.assertIn("result", self.client.request("textDocument/hover", at(self.book, "CH1.DOC", 7, 10)))


class Editing(unittest.TestCase):
    def setUp(self):
        self.book = Book()

    def tearDown(self):
        self.book.remove()

    def test_incremental_and_full_changes(self):
        client, _ = start(self.book)
        uri = self.book.uri("CH3.DOC")
        open_document(client, self.book, "CH3.DOC")
        self.assertEqual(client.diagnostics(uri)["diagnostics"], [])
        changes = [
            # Typed into line 2: a reference to a name that is not there.
            ({"range": rng(1, 0, 0), "text": "..?nothing "}, ["undefined-symbol 1:3"]),
            # Changed into a name that is.
            ({"range": rng(1, 3, 10), "text": "wind"}, []),
            # Two changes in one message, the second at a place the first has moved.
            ([{"range": rng(1, 0, 0), "text": "..?one\n"}, {"range": rng(2, 0, 0), "text": "..?two "}],
             ["undefined-symbol 1:3", "undefined-symbol 2:3"]),
            # The whole text at once: the chapter heading's name defined twice.
            ({"text": "..#1logging X\n..#2logging Y\n"}, ["duplicate-symbol 1:4"]),
        ]
        for version, (change, expected) in enumerate(changes, start=2):
            client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                     "contentChanges": change if isinstance(change, list) else [change]})
            params = client.diagnostics(uri)
            self.assertEqual(params["version"], version)
            self.assertEqual(["%s %d:%d" % (d["code"], d["range"]["start"]["line"],
                                            d["range"]["start"]["character"])
                              for d in params["diagnostics"]], expected)
        client.request("shutdown", None)
        client.notify("exit", None)
        self.assertEqual(client.wait(), 0)

    def test_numbers_follow_an_edit_into_the_documents_after_it(self):
        client, _ = start(self.book)
        outline = lambda name: [s["name"] for s in client.request(
            "textDocument/documentSymbol", {"textDocument": {"uri": self.book.uri(name)}})["result"]]
        open_document(client, self.book, "CH1.DOC")
        self.assertEqual(outline("CH2.DOC"), ["II. Sensors"])
        client.notify("textDocument/didChange", {"textDocument": {"uri": self.book.uri("CH1.DOC"), "version": 2},
                                                 "contentChanges": [{"range": rng(0, 0, 0), "text": "..#1new New\n"}]})
        self.assertEqual(outline("CH2.DOC"), ["III. Sensors"])
        self.assertEqual(outline("CH3.DOC"), ["IV. Logging and reporting"])
        # Taken out again, the documents after it are numbered as before.
        client.notify("textDocument/didChange", {"textDocument": {"uri": self.book.uri("CH1.DOC"), "version": 3},
                                                 "contentChanges": [{"range": rng(0, 0, 1, 0), "text": ""}]})
        self.assertEqual(outline("CH3.DOC"), ["III. Logging and reporting"])
        client.finish()

    def test_positions_in_utf8_and_utf16(self):
        # Before the reference: e-acute (2 bytes, 1 unit) and a G clef (4 bytes, 2 units).
        text = "..#1top T\n\u00e9\U0001d11e ..?top\n"
        for utf8, first, end in [(True, 7, 13), (False, 4, 10)]:
            with self.subTest(utf8=utf8):
                client, answer = start(self.book, utf8=utf8)
                self.assertEqual(answer["result"]["capabilities"]["positionEncoding"],
                                 "utf-8" if utf8 else "utf-16")
                open_document(client, self.book, "CH1.DOC", text)
                hover = client.request("textDocument/hover", at(self.book, "CH1.DOC", 1, end - 1))
                self.assertEqual(hover["result"]["range"], rng(1, first, end))
                self.assertEqual(client.request("textDocument/definition", at(self.book, "CH1.DOC", 1, end))["result"],
                                 {"uri": self.book.uri("CH1.DOC"), "range": rng(0, 4, 7)})
                client.notify("textDocument/didChange", {
                    "textDocument": {"uri": self.book.uri("CH1.DOC"), "version": 2},
                    "contentChanges": [{"range": rng(1, end, end), "text": "x"}]})
                diagnostics = client.diagnostics(self.book.uri("CH1.DOC"))
                while diagnostics.get("version") != 2:
                    diagnostics = client.diagnostics(self.book.uri("CH1.DOC"))
                self.assertEqual([d["range"] for d in diagnostics["diagnostics"]
                                  if d["code"] == "undefined-symbol"], [rng(1, first + 3, end + 1)])
                client.finish()

    def test_text_rule_as_an_option(self):
        # Lead-in characters that start no marker end the heading's text, but under
        # TEXT/E they are text and the heading goes on.
        text = "..#1top Top .. and ..#x on\n..Tnum Table .. and more\n..?top ..?num\n"
        for options, names in [({}, ["I. Top", "Table I-1 Table"]),
                               ({"text": True}, ["I. Top .. and ..#x on", "Table I-1 Table .. and more"])]:
            with self.subTest(options=options):
                client, _ = start(self.book, options=options)
                open_document(client, self.book, "CH1.DOC", text)
                symbols = client.request("textDocument/documentSymbol",
                                         {"textDocument": {"uri": self.book.uri("CH1.DOC")}})["result"]
                self.assertEqual([symbols[0]["name"], symbols[0]["children"][0]["name"]], names)
                client.finish()

    def test_the_control_file_named_in_the_options_and_reloaded(self):
        os.rename(os.path.join(self.book.folder, "BOOK.CTL"), os.path.join(self.book.folder, "SHORT.CTL"))
        with open(os.path.join(self.book.folder, "SHORT.CTL"), "w") as control:
            control.write("CH1.DOC\n")
        with open(os.path.join(self.book.folder, "OTHER.CTL"), "w") as control:
            control.write("CH3.DOC\n")
        client, _ = start(self.book, options={"controlFile": "SHORT.CTL"})
        uri = self.book.uri("CH1.DOC")
        open_document(client, self.book, "CH1.DOC")
        undefined = lambda: sorted({d["message"] for d in client.diagnostics(uri)["diagnostics"]
                                    if d["code"] == "undefined-symbol"})
        self.assertEqual(undefined(), ["undefined symbol '%s'" % name for name in
                                       ("logging", "rain", "report", "sensors", "shield", "storage")])
        with open(os.path.join(self.book.folder, "SHORT.CTL"), "w") as control:
            control.write("CH1.DOC\nCH2.DOC\nCH3.DOC\n")
        client.notify("workspace/didChangeWatchedFiles", {"changes": [
            {"uri": self.book.uri("SHORT.CTL"), "type": 2}]})
        self.assertEqual(undefined(), [])
        client.finish()

    def test_the_checkers_settings_are_honoured(self):
        uri = self.book.uri("CH3.DOC")
        text = self.book.text("CH3.DOC") + "..?report .. x\n"
        cases = [
            (None, ["lost-blank"]),
            ('lost-blank = "off"\n', []),
            ('lost-blank = "error"\n', ["lost-blank 1"]),
            ('ignore = ["CH3.DOC:%d:lost-blank"]\n' % (len(re.split(r"\r\n|\r|\n", text)) - 1), []),
        ]
        for settings, expected in cases:
            with self.subTest(settings=settings):
                path = os.path.join(self.book.folder, "kelvidor-check.toml")
                if settings is None:
                    if os.path.exists(path):
                        os.remove(path)
                else:
                    with open(path, "w") as out:
                        out.write(settings)
                client, _ = start(self.book)
                open_document(client, self.book, "CH3.DOC", text)
                found = ["%s%s" % (d["code"], " 1" if d["severity"] == 1 else "")
                         for d in client.diagnostics(uri)["diagnostics"]]
                self.assertEqual(found, expected)
                client.finish()
        # Settings that do not read are said, and the rules stay as by default.
        with open(os.path.join(self.book.folder, "kelvidor-check.toml"), "w") as out:
            out.write("lost-blank = 3\n")
        client, _ = start(self.book)
        open_document(client, self.book, "CH3.DOC", text)
        self.assertEqual([d["code"] for d in client.diagnostics(uri)["diagnostics"]], ["lost-blank"])
        shown = [m["params"] for m in client.notifications if m["method"] == "window/showMessage"]
        self.assertEqual(len(shown), 1)
        self.assertEqual(shown[0]["type"], 1)
        self.assertTrue(shown[0]["message"].startswith("kelvidor-lsp: "), shown[0]["message"])
        self.assertTrue(shown[0]["message"].endswith("; the checker's rules are as by default"))
        client.finish()

    def test_exit_statuses(self):
        cases = [
            (["shutdown", "exit"], 0),
            (["exit"], 1),
            (["shutdown"], 0),  # then the input closes
            ([], 1),
        ]
        for steps, status in cases:
            with self.subTest(steps=steps):
                client, _ = start(self.book)
                for step in steps:
                    if step == "shutdown":
                        self.assertIsNone(client.request("shutdown", None)["result"])
                    else:
                        client.notify("exit", None)
                if "exit" in steps:
                    self.assertEqual(client.wait(), status)
                else:
                    self.assertEqual(client.finish(), status)


class WhatKelvidorWrites(unittest.TestCase):
    def test_hover_shows_what_kelvidor_writes_at_each_reference(self):
        book = Book()
        try:
            subprocess.run([KELVIDOR, "BOOK.CTL"], cwd=book.folder, check=True, capture_output=True)
            client, _ = start(book)
            checked = 0
            for name in ("CH1.DOC", "CH2.DOC", "CH3.DOC"):
                # Split at line ends only: a form feed ends a page, not a line.
                lines = re.split(r"\r\n|\r|\n", book.text(name))
                copy = re.split(r"\r\n|\r|\n", book.text(name[:-3] + "APN"))
                for number, line in enumerate(lines):
                    # Lines with references and no other marker.
                    if not re.search(r"\.\.[?P]", line) or re.search(r"\.\.[#*FT@]", line):
                        continue
                    # Each reference replaced by the hover's value must give kelvidor's line.
                    made = ""
                    rest = line
                    for match in re.finditer(r"\.\.([?Pp])([A-Za-z0-9_-]+)", line):
                        hover = client.request("textDocument/hover",
                                               at(book, name, number, match.start() + 2))["result"]
                        value = re.match(r"\*\*([^*]+)\*\*", hover["contents"]["value"]).group(1)
                        made += line[len(line) - len(rest):match.start()] + value
                        rest = line[match.end():]
                        checked += 1
                    self.assertEqual(made + rest, copy[number], "%s line %d" % (name, number + 1))
            self.assertGreater(checked, 20)
            client.finish()
        finally:
            book.remove()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
