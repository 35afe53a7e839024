#!/usr/bin/env python3
"""A stand-in for the web services of the shipped search scripts, on 127.0.0.1.

Prints its port on the first line of its output, then serves until it is stopped.
Answers by the request's path with the recorded answer files of --root; the search
terms (q) choose the unusual answers:
  slow      the answer comes after 5 seconds
  broken    HTTP 500 with the service's error answer
  garbage   HTTP 200 with a body that is not JSON
  busy      HTTP 429 with Retry-After: 3600
  busyonce  HTTP 429 with Retry-After: 1 the first time, the recorded answer after it
  controls  a Wikipedia answer whose texts hold NUL and other control characters
  trickle   the status line at once, then the rest of the answer (headers and a short
            body that is not JSON) one byte every 0.2 seconds, about 14 seconds in all
  ftpredirect  HTTP 302 to an ftp:// address on 127.0.0.1 whose server sends its greeting
            one byte every 0.2 seconds, about 15 seconds in all
Every request is logged to --log as: time, tab, path and query, tab, user agent.
"""

import argparse
import http.server
import os
import socket
import threading
import time
import urllib.parse

RECORDED = {
    "/w/rest.php/v1/search/page": "wikipedia_search.json",
    "/search.json": "openlibrary_search.json",
}


def start_trickling_listener():
    """A listener that greets every connection one byte every 0.2 seconds, as a slow
    server of another protocol would; returns its port."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)

    def greet(connection):
        try:
            for byte in b"220 " + b"x" * 70:
                connection.sendall(bytes([byte]))
                time.sleep(0.2)
        except OSError:
            pass  # the client gave up
        connection.close()

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=greet, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def make_handler(root, log_path, trickling_port):
    lock = threading.Lock()
    seen = set()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, body, content_type="application/json", extra=None):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for name, value in (extra or {}).items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(body)

        def trickle(self, body):
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            self.wfile.flush()
            rest = b"Content-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % len(body) + body
            try:
                for i in range(len(rest)):
                    time.sleep(0.2)
                    self.wfile.write(rest[i:i + 1])
                    self.wfile.flush()
            except OSError:
                pass  # the client gave up
            self.close_connection = True

        def recorded(self, name):
            with open(os.path.join(root, name), "rb") as handle:
                return handle.read()

        def do_GET(self):
            parts = urllib.parse.urlsplit(self.path)
            terms = urllib.parse.parse_qs(parts.query).get("q", [""])[0]
            with lock:
                with open(log_path, "a", encoding="utf-8") as log:
                    log.write("%.3f\t%s\t%s\n" % (time.time(), self.path, self.headers.get("User-Agent", "")))
                first_time = (parts.path, terms) not in seen
                seen.add((parts.path, terms))
            if parts.path not in RECORDED:
                self.answer(404, b'{"error":"not found"}')
            elif terms == "slow":
                time.sleep(5)
                self.answer(200, self.recorded(RECORDED[parts.path]))
            elif terms == "broken":
                self.answer(500, self.recorded("wikipedia_error.json"))
            elif terms == "garbage":
                self.answer(200, b"<html><body>Maintenance</body></html>", "text/html")
            elif terms == "controls":
                self.answer(200, self.recorded("wikipedia_controls.json"))
            elif terms == "trickle":
                self.trickle(b"not json, sent slowly")
            elif terms == "ftpredirect":
                self.answer(302, b"", "text/plain", {"Location": "ftp://127.0.0.1:%d/x.json" % trickling_port})
            elif terms == "busy":
                self.answer(429, b"Too many requests", "text/plain", {"Retry-After": "3600"})
            elif terms == "busyonce" and first_time:
                self.answer(429, b"Too many requests", "text/plain", {"Retry-After": "1"})
            else:
                self.answer(200, self.recorded(RECORDED[parts.path]))

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args.root, args.log, start_trickling_listener()))
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
