"""Shared helpers of Morvanta's shipped scripts.

Every shipped script imports this module.  It sits in the scripts folder, which is the
script's own folder when python3 or the script file itself is started, and which the
embedded interpreter puts on its search path.

What lives here:
- the common command line (--infile, --outfile, --label, --search, --pythonexe and the
  cache variables that tool files pass as --cachedir and --cacheage);
- reading the input file and writing result lines whose values never carry "|||",
  a line break or any other control character;
- a polite fetch: a clear user agent, a time limit on every whole request, a pause between two
  requests to one service (kept in a file in the cache folder, because every item runs
  as a new process), a bounded wait when a service answers 429, and a cache of answers
  as *.cachedfetch files;
- ToolError, which a script raises to stop with a sentence the user reads; run() turns
  it into the "$$$TOOLERROR=" line the program looks for.
"""

import argparse
import hashlib
import html
import html.parser
import json
import os
import re
import sys
import time
import urllib.parse

USER_AGENT = ("Morvanta/1.11.01 (desktop program that turns a list of items into links; "
              "one request per item, answers cached) Python-urllib")
DEFAULT_TIMEOUT = 10.0
DEFAULT_INTERVAL = 1.0
# A service that asks for a longer pause than this is reported instead of waited for:
# the program waits for the script, and in the embedded mode its window waits too.
DEFAULT_MAX_RETRY_WAIT = 20.0
MAX_ANSWER_BYTES = 4 * 1024 * 1024
FIELD_SEPARATOR = "|||"
TOOL_ERROR_MARKER = "$$$TOOLERROR"
TEXT_ENCODING = "utf-8"
# Bytes that are not UTF-8 pass through unchanged instead of failing the script.
TEXT_ERRORS = "surrogateescape"


class ToolError(Exception):
    """A failure the user can act on; the message is a sentence for the user."""


# ---- Command line ----

def argument_parser(description):
    """An argparse parser that knows the arguments every script receives."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--infile", default="")
    parser.add_argument("--outfile", default="")
    parser.add_argument("--label", default="")
    parser.add_argument("--search", default="")
    parser.add_argument("--pythonexe", default="")
    return parser


def parse_arguments(parser, argv=None):
    """The parsed command line.  An option's value is taken as the value even when it
    begins with "-", as an item such as "-5 degrees" or "--help" may."""
    argv = list(sys.argv[1:] if argv is None else argv)
    taking_values = {option for option, action in parser._option_string_actions.items() if action.nargs is None
                     and action.option_strings and not isinstance(action, argparse._StoreConstAction)}
    joined = []
    i = 0
    while i < len(argv):
        if argv[i] in taking_values and i + 1 < len(argv):
            joined.append(argv[i] + "=" + argv[i + 1])
            i += 2
        else:
            joined.append(argv[i])
            i += 1
    return parser.parse_args(joined)


def add_fetch_arguments(parser, endpoint):
    """Arguments of the scripts that ask a web service."""
    parser.add_argument("--cachedir", default="")
    parser.add_argument("--cacheage", default="0")
    parser.add_argument("--endpoint", default=endpoint)
    parser.add_argument("--timeout", type=float, default=DEFAULT_TIMEOUT)
    parser.add_argument("--interval", type=float, default=DEFAULT_INTERVAL)
    parser.add_argument("--maxwait", type=float, default=DEFAULT_MAX_RETRY_WAIT)
    parser.add_argument("--limit", type=int, default=5)


def run(main):
    """Runs a script's main(); a ToolError becomes the fatal-error line of the output.

    The output file holds only that line then, so the program reports the sentence and
    takes nothing else from the run.
    """
    try:
        main()
    except ToolError as error:
        outfile = _outfile_from_argv()
        if not outfile:
            raise
        write_lines(outfile, [TOOL_ERROR_MARKER + "=" + clean_value(str(error))])


def _outfile_from_argv():
    args = sys.argv[1:]
    for i, arg in enumerate(args):
        if arg == "--outfile" and i + 1 < len(args):
            return args[i + 1]
        if arg.startswith("--outfile="):
            return arg[len("--outfile="):]
    return ""


# ---- Files ----

def read_text(path):
    if not path:
        return ""
    try:
        with open(path, "r", encoding=TEXT_ENCODING, errors=TEXT_ERRORS, newline="") as handle:
            return handle.read()
    except OSError as error:
        raise ToolError("Could not read the input file %s (%s)." % (path, error.strerror or error))


def read_lines(path):
    """The input file's lines, trimmed, without empty ones."""
    lines = []
    for line in read_text(path).split("\n"):
        line = line.strip()
        if line:
            lines.append(line)
    return lines


def write_text(path, text):
    if not path:
        raise ToolError("No output file was given (--outfile).")
    with open(path, "w", encoding=TEXT_ENCODING, errors=TEXT_ERRORS, newline="") as handle:
        handle.write(text)


def write_lines(path, lines):
    """Writes the lines with CR LF ends. No line carries a control character, not even
    one that a script only passes on from its input."""
    write_text(path, "".join(without_controls(line) + "\r\n" for line in lines))


# ---- Result lines ----

_PIPE_RUN = re.compile(r"\|{3,}")
# Line breaks and tabs of every kind, which separate words.
_BREAKS = re.compile("[\t\n\x0b\x0c\r\x1c-\x1e\x85\u2028\u2029]+")
# Every other control character (C0, DEL, C1), NUL among them: a reader would cut the
# line at a NUL, and the others only garble what the user reads.
_CONTROLS = re.compile("[\x00-\x08\x0e-\x1b\x1f\x7f-\x84\x86-\x9f]+")


def without_controls(text):
    """The text with line breaks and tabs as one blank and other control characters
    dropped."""
    return _CONTROLS.sub("", _BREAKS.sub(" ", text))


def clean_value(value):
    """A value that cannot break a result line: no control characters (see
    without_controls), and a run of three or more "|" is spaced out, so it never reads
    as a field separator."""
    value = without_controls(str(value))
    return _PIPE_RUN.sub(lambda run_of_pipes: " ".join(run_of_pipes.group(0)), value).strip()


def clean_name(name):
    """A field name cannot hold "=" either: the first "=" ends it."""
    return clean_value(name).replace("=", "-")


def result_line(fields):
    """One result line from (name, value) pairs, in their order."""
    return FIELD_SEPARATOR.join(clean_name(name) + "=" + clean_value(value) for name, value in fields)


def is_comment_line(line):
    return line.startswith("#") or line.startswith("//")


def parse_result_line(line):
    """The (name, value) pairs of a result line, as the program splits it."""
    fields = []
    for part in line.split(FIELD_SEPARATOR):
        part = part.strip()
        if not part:
            continue
        name, _, value = part.partition("=")
        fields.append((name.strip(), value.strip()))
    return fields


def field_value(fields, name, default=""):
    """The last value of a field, as the program reads repeated names."""
    value = default
    for field_name, field_text in fields:
        if field_name == name:
            value = field_text
    return value


def result_score(fields):
    """A result's score: 100 without a score, 0 for a text that is no whole number."""
    text = field_value(fields, "score")
    if not text:
        return 100
    if not re.fullmatch(r"[+-]?[0-9]+", text):
        return 0
    return int(text)


def with_score(fields, score):
    """The fields with their score replaced (or added at the end)."""
    changed = [(name, str(score) if name == "score" else value) for name, value in fields]
    if not any(name == "score" for name, _ in fields):
        changed.append(("score", str(score)))
    return changed


def search_result_line(label, url, title, rank, excerpt_html, source):
    """One search result; the first (rank 0) scores 100 and each later one 10 less,
    down to 10."""
    return result_line([("label", label), ("url", url), ("linktitle", title),
                        ("score", str(max(10, 100 - 10 * rank))), ("excerpthtml", excerpt_html),
                        ("source", source)])


def linked_list_entries(lines, text, link, entry):
    """The entries of an output list: one per item label, in the order in which the
    labels first appear, with a link to each of the item's results.

    text(plain) escapes a text for the format, link(address, title) writes a link
    around an escaped title and entry(label, links) writes one entry.  A result whose
    address is not http, https or mailto shows its title without a link."""
    groups = {}
    for line in lines:
        if not is_comment_line(line):
            fields = parse_result_line(line)
            groups.setdefault(field_value(fields, "label"), []).append(fields)
    entries = []
    for label, results in groups.items():
        links = []
        for fields in results:
            url = field_value(fields, "url")
            title = text(field_value(fields, "linktitle") or url)
            links.append(link(url, title) if is_link_address(url) else title)
        entries.append(entry(text(label), ", ".join(links)))
    return entries


# ---- Addresses ----

def is_link_address(url):
    """An address an output may link to: http, https or mailto."""
    return urllib.parse.urlsplit(url).scheme.lower() in ("http", "https", "mailto")


def is_web_address(url):
    return urllib.parse.urlsplit(url).scheme.lower() in ("http", "https")


def require_web_address(url, what):
    """Only http and https addresses are ever fetched, whatever an option says."""
    if not is_web_address(url):
        raise ToolError("The %s must be an http or https address, not '%s'." % (what, url))
    return url


# ---- Polite fetching ----

class Fetcher:
    """Fetches answers of one web service politely and keeps them in the cache."""

    def __init__(self, service, cache_folder, cache_age_minutes, timeout, interval, max_retry_wait):
        self.service = service
        self.cache_folder = cache_folder
        self.cache_age_seconds = _minutes_to_seconds(cache_age_minutes)
        self.timeout = max(0.1, timeout)
        self.interval = max(0.0, interval)
        self.max_retry_wait = max(0.0, max_retry_wait)

    def fetch_json(self, url):
        """The service's JSON answer, from the cache while it is young enough.

        Only an answer that reads as JSON is cached, so a broken answer is asked for
        again next time instead of being served from the cache."""
        cached = self._read_cache(url)
        if cached is not None:
            try:
                return decode_json(cached, self.service_name())
            except ToolError:
                pass
        # Loaded before the pause, so the request leaves as soon as its turn comes.
        import urllib.request  # noqa: F401
        body = self._fetch_politely(url)
        value = decode_json(body, self.service_name())
        self._write_cache(url, body)
        return value

    # -- cache --

    def _cache_file(self, url):
        digest = hashlib.sha256(url.encode("utf-8", TEXT_ERRORS)).hexdigest()
        return os.path.join(self.cache_folder, "%s_%s.cachedfetch" % (self.service, digest[:32]))

    def _caching(self):
        return bool(self.cache_folder) and self.cache_age_seconds > 0

    def _read_cache(self, url):
        if not self._caching():
            return None
        path = self._cache_file(url)
        try:
            if time.time() - os.path.getmtime(path) > self.cache_age_seconds:
                return None
            with open(path, "rb") as handle:
                return handle.read()
        except OSError:
            return None

    def _write_cache(self, url, body):
        if not self._caching():
            return
        path = self._cache_file(url)
        try:
            os.makedirs(self.cache_folder, exist_ok=True)
            # Written under another name first, so a reader never sees half an answer.
            partial = path + ".part"
            with open(partial, "wb") as handle:
                handle.write(body)
            os.replace(partial, path)
        except OSError:
            pass  # a cache that cannot be written only costs a new request next time

    # -- requests --

    def _fetch_politely(self, url):
        attempts = 3
        for attempt in range(attempts):
            self._wait_for_turn()
            status, headers, body = self._request(url)
            if status == 429:
                wait = _retry_after_seconds(headers.get("Retry-After"), self.interval)
                if wait > self.max_retry_wait or attempt == attempts - 1:
                    raise ToolError(
                        "%s asks Morvanta to slow down (too many requests). Please wait %d seconds or more "
                        "before searching again; finished searches are kept in the cache."
                        % (self.service_name(), max(1, int(round(wait)))))
                time.sleep(wait)
                continue
            if status >= 400:
                raise ToolError("%s answered with an error (HTTP %d). The service may be down or the address "
                                "in the script's options may be wrong; try again later."
                                % (self.service_name(), status))
            return body
        raise ToolError("%s could not be asked." % self.service_name())

    def service_name(self):
        return SERVICE_NAMES.get(self.service, self.service)

    def _request(self, url):
        # The network modules are loaded only by the scripts that fetch: they take
        # longer to load than most scripts take to run.
        import http.client
        import urllib.error
        import urllib.request
        request = urllib.request.Request(url, headers={"User-Agent": USER_AGENT, "Accept": "application/json"})
        deadline = _RequestDeadline(self.timeout)
        try:
            with _deadline_opener(deadline).open(request, timeout=self.timeout) as answer:
                result = answer.status, answer.headers, _read_capped(answer, self.service_name())
        except urllib.error.HTTPError as error:
            headers = error.headers if error.headers is not None else {}
            error.close()
            result = error.code, headers, b""
        except (urllib.error.URLError, http.client.HTTPException, OSError, ValueError) as error:
            if not deadline.expired:
                raise self._unreachable(_reason_text(getattr(error, "reason", error)))
        finally:
            deadline.cancel()
        # An answer without a length that was cut off at the limit may read as whole.
        if deadline.expired:
            raise self._unreachable(_NO_ANSWER_IN_TIME)
        return result

    def _unreachable(self, reason):
        return ToolError("Could not reach %s (%s). Check the network connection, or try again later."
                         % (self.service_name(), reason))

    def _wait_for_turn(self):
        """Sleeps until this service's last request is at least the interval ago.

        The time of the last request lives in a small file beside the cache, locked while
        it is read and written, so runs in separate processes keep the pace as well."""
        if self.interval <= 0:
            return
        if not self.cache_folder:
            _wait_in_process(self.service, self.interval)
            return
        import fcntl
        try:
            os.makedirs(self.cache_folder, exist_ok=True)
            stamp = os.path.join(self.cache_folder, "mvq_pace_%s.stamp" % self.service)
            with open(stamp, "a+", encoding="ascii") as handle:
                fcntl.flock(handle, fcntl.LOCK_EX)
                handle.seek(0)
                last = _float_or_zero(handle.read().strip())
                pause = last + self.interval - time.time()
                if 0 < pause <= self.interval:
                    time.sleep(pause)
                handle.seek(0)
                handle.truncate()
                handle.write("%.3f" % time.time())
                handle.flush()
        except OSError:
            _wait_in_process(self.service, self.interval)


SERVICE_NAMES = {"wikipedia": "Wikipedia", "openlibrary": "Open Library"}

_last_request_in_process = {}


def _wait_in_process(service, interval):
    last = _last_request_in_process.get(service, 0.0)
    pause = last + interval - time.time()
    if 0 < pause <= interval:
        time.sleep(pause)
    _last_request_in_process[service] = time.time()


class _RequestDeadline:
    """Ends a request when its time is up, however slowly the server answers.

    A socket's timeout limits each wait for data, not the whole request: a server that
    sends a byte before every timeout would hold the request, and the run, for as long
    as it likes.  At the deadline every socket of the request is shut down, which ends
    the wait of any read on it at once."""

    def __init__(self, seconds):
        import threading
        self.expired = False
        self._lock = threading.Lock()
        self._sockets = []
        self._timer = threading.Timer(seconds, self._expire)
        self._timer.daemon = True
        self._timer.start()

    def watch(self, sock):
        with self._lock:
            self._sockets.append(sock)
            if self.expired:
                _shut_down(sock)

    def cancel(self):
        self._timer.cancel()

    def _expire(self):
        with self._lock:
            self.expired = True
            for sock in self._sockets:
                _shut_down(sock)


def _shut_down(sock):
    import socket
    try:
        # The plain socket's shutdown, also under TLS: it only wakes the reader, and
        # leaves the TLS object to the thread that reads.
        socket.socket.shutdown(sock, socket.SHUT_RDWR)
    except OSError:
        pass  # closed already


def _deadline_opener(deadline):
    """A urllib opener whose connections hand each socket to the deadline as soon as it
    exists, so connecting, the TLS handshake, the headers and the body all count."""
    import http.client
    import urllib.error
    import urllib.parse
    import urllib.request

    def watched(connection_class):
        class Watched(connection_class):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, **kwargs)
                create = self._create_connection

                def create_and_watch(*create_args, **create_kwargs):
                    sock = create(*create_args, **create_kwargs)
                    deadline.watch(sock)
                    return sock

                self._create_connection = create_and_watch

        return Watched

    class HttpHandler(urllib.request.HTTPHandler):
        def http_open(self, req):
            return self.do_open(watched(http.client.HTTPConnection), req)

    class HttpsHandler(urllib.request.HTTPSHandler):
        def https_open(self, req):
            return self.do_open(watched(http.client.HTTPSConnection), req, context=self._context)

    class WebOnlyRedirectHandler(urllib.request.HTTPRedirectHandler):
        # urllib also follows a redirect to ftp://, whose connection the deadline does not
        # watch: a slow server there would hold the request past its time limit.
        def redirect_request(self, req, fp, code, msg, headers, newurl):
            target = urllib.parse.urljoin(req.full_url, newurl)
            if urllib.parse.urlsplit(target).scheme.lower() not in ("http", "https"):
                raise urllib.error.URLError("a redirect to %s, which is no http or https address, was not followed"
                                            % target)
            return super().redirect_request(req, fp, code, msg, headers, newurl)

    return urllib.request.build_opener(HttpHandler, HttpsHandler, WebOnlyRedirectHandler)


def _read_capped(answer, service_name):
    body = answer.read(MAX_ANSWER_BYTES + 1)
    if len(body) > MAX_ANSWER_BYTES:
        raise ToolError("%s sent an answer larger than %d bytes; it was not read." % (service_name, MAX_ANSWER_BYTES))
    return body


_NO_ANSWER_IN_TIME = "no answer within the time limit"


def _reason_text(reason):
    text = getattr(reason, "strerror", None) or str(reason) or reason.__class__.__name__
    if "timed out" in text.lower():
        return _NO_ANSWER_IN_TIME
    return text


def _retry_after_seconds(value, fallback):
    """Retry-After as seconds: a number of seconds or an HTTP date."""
    import email.utils
    if value:
        value = value.strip()
        if re.fullmatch(r"[0-9]+", value):
            return float(value)
        try:
            moment = email.utils.parsedate_to_datetime(value)
            return max(0.0, moment.timestamp() - time.time())
        except (TypeError, ValueError, OverflowError):
            pass
    return max(1.0, fallback)


def _minutes_to_seconds(text):
    try:
        return max(0.0, float(str(text).strip() or "0") * 60.0)
    except ValueError:
        return 0.0


def _float_or_zero(text):
    try:
        return float(text)
    except ValueError:
        return 0.0


def answer_list(answer, key, service_name, what):
    """The list under key in a service's JSON answer; a ToolError when there is none."""
    found = answer.get(key) if isinstance(answer, dict) else None
    if not isinstance(found, list):
        raise ToolError("%s sent an answer without a list of %s; the search address in the script's options "
                        "may be wrong." % (service_name, what))
    return found


def decode_json(body, service_name):
    """The JSON answer as Python values; a ToolError when it is not JSON."""
    try:
        return json.loads(body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise ToolError("%s sent an answer that Morvanta could not read (not JSON). The address in the "
                        "script's options may point to the wrong page." % service_name)


# ---- HTML from outside ----

class _ExcerptReader(html.parser.HTMLParser):
    """Keeps the text of an excerpt and the marks of the matched words, nothing else."""

    def __init__(self, marked_class):
        super().__init__(convert_charrefs=True)
        self.marked_class = marked_class
        self.parts = []
        self.open_spans = []
        self.in_code = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self.in_code += 1
        if tag != "span":
            return
        marked = self.marked_class in (dict(attrs).get("class") or "").split()
        self.open_spans.append(marked)
        if marked:
            self.parts.append("<b>")

    def handle_endtag(self, tag):
        if tag in ("script", "style") and self.in_code:
            self.in_code -= 1
        if tag == "span" and self.open_spans and self.open_spans.pop():
            self.parts.append("</b>")

    def handle_data(self, data):
        if not self.in_code:
            self.parts.append(html.escape(data, quote=False))

    def close(self):
        super().close()
        self.parts.extend("</b>" for marked in self.open_spans if marked)
        self.open_spans = []


def safe_excerpt_html(text, marked_class="searchmatch"):
    """An excerpt that a service sent as HTML, reduced to its text with the matched words
    in bold: no tag, attribute or address of the service's HTML reaches the program."""
    reader = _ExcerptReader(marked_class)
    reader.feed(text or "")
    reader.close()
    return "".join(reader.parts)


def text_html(text):
    """Plain text for an HTML text or attribute."""
    return html.escape(text, quote=True)
