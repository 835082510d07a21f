"""A small language-server client for the tests: starts the server, frames messages,
and reads its answers and notifications with a deadline."""

import json
import os
import select
import subprocess
import time


class Client:
    def __init__(self, server, cwd, timeout=20.0):
        self.process = subprocess.Popen([server], cwd=cwd, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.timeout = timeout
        self.buffer = b""
        self.next_id = 0
        self.notifications = []

    def send_bytes(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.send_bytes(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params):
        """Sends a request and returns its whole response."""
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.response(self.next_id)

    def response(self, wanted_id):
        while True:
            message = self.read()
            if "method" in message and "id" not in message:
                self.notifications.append(message)
                continue
            if message.get("id") == wanted_id:
                return message
            raise AssertionError("unexpected message %r" % message)

    def read(self):
        deadline = time.monotonic() + self.timeout
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                header = self.buffer[:end].decode()
                length = None
                for line in header.split("\r\n"):
                    name, _, value = line.partition(":")
                    if name.strip().lower() == "content-length":
                        length = int(value)
                assert length is not None, header
                if len(self.buffer) >= end + 4 + length:
                    body = self.buffer[end + 4:end + 4 + length]
                    self.buffer = self.buffer[end + 4 + length:]
                    return json.loads(body)
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no message from the server in time")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    raise AssertionError("the server closed its output")
                self.buffer += chunk

    def diagnostics(self, uri):
        """The next diagnostics published for uri (a notification seen before counts)."""
        for i, message in enumerate(self.notifications):
            if message["method"] == "textDocument/publishDiagnostics" and \
                    message["params"]["uri"] == uri:
                del self.notifications[i]
                return message["params"]
        while True:
            message = self.read()
            if message.get("method") == "textDocument/publishDiagnostics" and \
                    message["params"]["uri"] == uri:
                return message["params"]
            self.notifications.append(message)

    def wait(self):
        """Waits for the server to end and returns its exit status."""
        status = self.process.wait(timeout=self.timeout)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()
        return status

    def finish(self):
        """Closes the input and returns the exit status."""
        self.process.stdin.close()
        return self.wait()
