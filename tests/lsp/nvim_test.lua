-- Run by nvim_test.sh in a headless Neovim whose init file is the set-up of
-- docs/editors.md: its own LSP client on kelvidor-lsp and a copy of the example book
-- with a planted undefined reference at the end of CH1.DOC. Checks what Neovim shows
-- of each answer; exits with 0 when all holds, 1 otherwise.
local book = os.getenv("KELVIDOR_BOOK")
local failures = {}

local function check(holds, what)
  if not holds then table.insert(failures, what) end
end

local function finish()
  for _, failure in ipairs(failures) do io.stderr:write("FAIL: " .. failure .. "\n") end
  if #failures == 0 then
    io.stderr:write("neovim: every check passed\n")
    vim.cmd("qall!")
  else
    vim.cmd("cquit!")
  end
end

local function run()
  -- The set-up of docs/editors.md, given as the init file, starts the server for the
  -- first document opened and attaches every one.
  vim.cmd("edit " .. book .. "/CH1.DOC")
  local ch1 = vim.api.nvim_get_current_buf()
  local client = nil
  vim.wait(10000, function()
    for _, attached in pairs(vim.lsp.buf_get_clients(ch1)) do client = attached end
    return client ~= nil
  end)
  check(client ~= nil and client.name == "kelvidor", "the set-up attached the server")

  -- The planted reference's diagnostic.
  check(vim.wait(10000, function() return #vim.diagnostic.get(ch1) > 0 end), "diagnostics came")
  local diagnostics = vim.diagnostic.get(ch1)
  check(#diagnostics == 1, "one diagnostic, not " .. #diagnostics)
  local first = diagnostics[1] or {}
  check(first.message == "undefined symbol 'nowhere'", "the message: " .. tostring(first.message))
  check(first.lnum == 42 and first.col == 7, "the place: " .. tostring(first.lnum) .. ":" .. tostring(first.col))
  check(first.severity == vim.diagnostic.severity.ERROR, "an error")

  -- Completion after the reference marker.
  local answer = client.request_sync("textDocument/completion", {
    textDocument = { uri = vim.uri_from_bufnr(ch1) }, position = { line = 42, character = 7 },
  }, 5000, ch1)
  local details = {}
  for _, item in ipairs((answer and answer.result and answer.result.items) or {}) do
    details[item.label] = item.detail
  end
  check(details["sensors"] == "2  II. Sensors", "completion of sensors: " .. tostring(details["sensors"]))
  check(details["chart"] == "3-1  Figure III-1 A day of readings", "completion of chart: " .. tostring(details["chart"]))

  -- Go to the definition of ..?sensors in line 8: the heading in CH2.DOC.
  vim.api.nvim_win_set_cursor(0, { 8, 12 })
  vim.lsp.buf.definition()
  check(vim.wait(5000, function() return vim.api.nvim_buf_get_name(0):match("CH2%.DOC$") ~= nil end),
    "the definition opened CH2.DOC")
  local cursor = vim.api.nvim_win_get_cursor(0)
  check(cursor[1] == 1 and cursor[2] == 4, "the cursor on the name: " .. cursor[1] .. ":" .. cursor[2])
  local ch2 = vim.api.nvim_get_current_buf()

  -- Rename the symbol from CH1.DOC: every buffer of the book changes, and the server,
  -- told of both, still resolves the references.
  vim.cmd("buffer " .. ch1)
  vim.api.nvim_win_set_cursor(0, { 8, 12 })
  vim.lsp.buf.rename("probes")
  check(vim.wait(5000, function()
    return vim.api.nvim_buf_get_lines(ch2, 0, 1, false)[1] == "..#1probes Sensors"
  end), "the heading renamed: " .. tostring(vim.api.nvim_buf_get_lines(ch2, 0, 1, false)[1]))
  local line = vim.api.nvim_buf_get_lines(ch1, 7, 8, false)[1]
  check(line == "chapter ..?probes, which starts on page ..Pprobes.", "the references renamed: " .. line)
  local hover
  check(vim.wait(5000, function()
    local result = client.request_sync("textDocument/hover", {
      textDocument = { uri = vim.uri_from_bufnr(ch1) }, position = { line = 7, character = 12 },
    }, 5000, ch1)
    hover = result and result.result and result.result.contents.value
    return hover ~= nil and hover:sub(1, 5) == "**2**"
  end), "hover after the rename: " .. tostring(hover))
  check(vim.wait(5000, function() return #vim.diagnostic.get(ch1) == 1 end),
    "still only the planted diagnostic: " .. #vim.diagnostic.get(ch1))
  client.stop()
end

local ok, error = pcall(run)
check(ok, "the script ran: " .. tostring(error))
finish()
