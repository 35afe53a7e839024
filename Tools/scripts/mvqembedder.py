"""Runs Morvanta's scripts inside the program's embedded interpreter.

The program imports this module once per interpreter start and calls two functions:

MvqGlobalCi_Communicate(command, argument)
    answers the program's commands (see _COMMANDS).
MvqGlobalCi_RunSimScriptFunc(program, arguments)
    runs a script file as if it had been started from a command line, with sys.argv
    taken from the argument text.  Returns a text on success; raises when the script
    raises or exits with a non-zero code, with the traceback kept for
    "GetClearStdOutErr".

Whatever scripts print between two "GetClearStdOutErr" calls is collected here, as
bytes under text streams like a console's (sys.stdout.buffer, an encoding, errors as
the interpreter's own streams have them), and only its first and last 64 KB are kept.
A script runs in the working folder the program names with "SetWorkingFolder", the
folder its child processes start in, and the previous folder comes back afterwards.
"""

import importlib.util
import io
import os
import platform
import runpy
import sys
import traceback
import zipfile

_PART_SIZE = 64 * 1024


class _Collected:
    """The bytes scripts printed: the first and the last _PART_SIZE bytes of them."""

    def __init__(self):
        self._head = bytearray()
        self._tail = bytearray()
        self._dropped = 0

    def add(self, data):
        room = _PART_SIZE - len(self._head)
        if room > 0 and not self._tail:
            self._head += data[:room]
            data = data[room:]
        self._tail += data
        # Trimmed only at twice the bound, so collecting stays linear.
        if len(self._tail) > 2 * _PART_SIZE:
            cut = len(self._tail) - _PART_SIZE
            self._dropped += cut
            del self._tail[:cut]

    def take(self):
        """Everything kept, as text; the left-out middle becomes one line."""
        tail = bytes(self._tail)
        dropped = self._dropped
        if len(tail) > _PART_SIZE:
            dropped += len(tail) - _PART_SIZE
            tail = tail[-_PART_SIZE:]
        kept = bytes(self._head)
        if dropped:
            kept += b"\n[... %d bytes of output left out ...]\n" % dropped
        kept += tail
        self.__init__()
        return kept.decode("utf-8", "surrogateescape")


class _Sink(io.RawIOBase):
    """The byte end of one run's standard streams. Like a console's streams they have
    a buffer and an encoding; fileno() raises io.UnsupportedOperation, as it does for
    any stream without a file descriptor."""

    def writable(self):
        return True

    def write(self, data):
        data = bytes(data)
        _collected.add(data)
        return len(data)


_collected = _Collected()
_working_folder = None


# The interpreter's own error handlers for its console streams in UTF-8 mode.
_STDOUT_ERRORS = "surrogateescape"
_STDERR_ERRORS = "backslashreplace"
_streams = None  # stdout, stderr and the buffer under both, while still as made


def _as_made(stream, errors, buffer):
    try:
        return (not stream.closed and stream.buffer is buffer and stream.encoding == "utf-8"
                and stream.errors == errors and stream.write_through and not stream.line_buffering)
    except (AttributeError, ValueError):  # detached
        return False


def _open_streams():
    """The streams for a run: the last run's while they are open and as they were
    made (encoding, errors, buffering), else new ones, so a script that closes,
    detaches or reconfigures its own harms no other.  A new set per run, and the old
    set's finalizers, cost every call."""
    global _streams
    if (_streams is None or _streams[2].closed or not _as_made(_streams[0], _STDOUT_ERRORS, _streams[2])
            or not _as_made(_streams[1], _STDERR_ERRORS, _streams[2])):
        buffer = io.BufferedWriter(_Sink())
        stdout = io.TextIOWrapper(buffer, encoding="utf-8", errors=_STDOUT_ERRORS, write_through=True)
        stderr = io.TextIOWrapper(buffer, encoding="utf-8", errors=_STDERR_ERRORS, write_through=True)
        _streams = (stdout, stderr, buffer)
    else:
        # The one setting a stream does not show: a script's own line ending would
        # otherwise end every later script's lines.
        for stream in _streams[:2]:
            stream.reconfigure(newline=None)
    return _streams[0], _streams[1]


def _flush(*streams):
    for stream in streams:
        try:
            stream.flush()
        except (OSError, ValueError):
            pass


def split_command_line(text):
    """Splits a command-line text into arguments by the Windows C-runtime rules.

    The program's process engine splits with the same rules, so a script gets the
    same sys.argv whether it runs here or as a child process.  Blanks and tabs
    separate arguments outside double quotes; 2n backslashes before a quote give n
    backslashes and the quote opens or closes a quoted run, 2n+1 give n backslashes
    and a literal quote; other backslashes are literal; inside a quoted run, two
    quotes give one literal quote.
    """
    args = []
    i = 0
    n = len(text)
    while True:
        while i < n and text[i] in " \t":
            i += 1
        if i >= n:
            return args
        arg = []
        quoted = False
        while i < n:
            c = text[i]
            if c == "\\":
                j = i
                while j < n and text[j] == "\\":
                    j += 1
                count = j - i
                if j < n and text[j] == '"':
                    arg.append("\\" * (count // 2))
                    if count % 2:
                        arg.append('"')
                        j += 1
                else:
                    arg.append("\\" * count)
                i = j
            elif c == '"':
                if quoted and i + 1 < n and text[i + 1] == '"':
                    arg.append('"')
                    i += 2
                else:
                    quoted = not quoted
                    i += 1
            elif c in " \t" and not quoted:
                break
            else:
                arg.append(c)
                i += 1
        args.append("".join(arg))


def _add_to_path(folder, position=None):
    if not folder or not os.path.isdir(folder) or folder in sys.path:
        return
    if position is None:
        sys.path.append(folder)
    else:
        sys.path.insert(position, folder)


def _initialize(_argument):
    _collected.take()
    return "ok"


def _add_home(home):
    lib = os.path.join(home, "lib", "python%d.%d" % sys.version_info[:2])
    _add_to_path(os.path.join(lib, "site-packages"))
    return "ok"


def _add_script_base(folder):
    _add_to_path(folder, 0)
    _add_to_path(os.path.join(folder, "lib"), 0)
    return "ok"


def _info(_argument):
    return "Python %s (%s) on %s; prefix %s" % (
        platform.python_version(), platform.python_implementation(), sys.platform, sys.prefix)


def _take_printed(_argument):
    return _collected.take()


def _set_working_folder(folder):
    global _working_folder
    _working_folder = folder or None
    return "ok"


def _deinitialize(_argument):
    _flush(sys.stdout, sys.stderr)
    return "ok"


_COMMANDS = {
    "Initialize": _initialize,
    "AddStuffFromHomeDir": _add_home,
    "AddStuffFromScriptBaseDir": _add_script_base,
    "GetInfo": _info,
    "GetClearStdOutErr": _take_printed,
    "SetWorkingFolder": _set_working_folder,
    "DeInitialize": _deinitialize,
}


def MvqGlobalCi_Communicate(command, argument):
    handler = _COMMANDS.get(command)
    if handler is None:
        return "ERROR: unknown command " + command
    return handler(argument)


class ScriptExitError(Exception):
    """A script ended with a non-zero exit code."""


def _exit_failure(code):
    """None when a SystemExit code means success, else the text that reports it."""
    if code is None or code == 0:
        return None
    if isinstance(code, int):
        return "Script ended with exit code %d." % code
    return str(code)


# Scripts run inside the program's own process: os._exit there would end the program
# with them, and a copy a script forks would go on into the program's code once the
# script ends. Both end as they would for a script run as a process of its own.
_program_pid = os.getpid()
_process_exit = os._exit


def _script_exit(status):
    """os._exit for scripts: in the program's process it ends the script with that
    exit code; in a process the script forked it ends that process at once."""
    if os.getpid() == _program_pid:
        raise SystemExit(status)
    _process_exit(status)


os._exit = _script_exit


def _end_forked_copy(code):
    _flush(sys.stdout, sys.stderr)
    _process_exit(code)


def _current_folder():
    """The working folder, or None when it was removed while the program ran."""
    try:
        return os.getcwd()
    except OSError:
        return None


# A stage runs the same script once per item: its compiled code is kept, by path, and
# used again while the file holds the same bytes.
_compiled = {}


def _script_code(program):
    """The compiled code of a plain script file, or None when runpy has to look at it
    itself: a folder or zip archive with a __main__.py, compiled code, or a file that
    cannot be read."""
    try:
        with io.open_code(program) as script:
            source = script.read()
    except OSError:
        return None
    kept = _compiled.get(program)
    if kept is not None and kept[0] == source:
        return kept[1]  # these bytes were found plain when they were kept
    if source[:4] == importlib.util.MAGIC_NUMBER or zipfile.is_zipfile(io.BytesIO(source)):
        return None
    code = compile(source, program, "exec")
    _compiled[program] = (source, code)
    return code


def _run_script_file(program):
    """runpy.run_path(program, run_name="__main__"), with the compile done once."""
    run_code = getattr(runpy, "_run_module_code", None)
    code = _script_code(program) if run_code is not None else None
    if code is None:
        runpy.run_path(program, run_name="__main__")
        return
    # The same module, globals and sys.argv[0] handling as run_path gives a plain file.
    run_code(code, None, "__main__", pkg_name="", script_name=program)


def MvqGlobalCi_RunSimScriptFunc(program, arguments):
    saved = (sys.argv, sys.stdin, sys.stdout, sys.stderr, list(sys.path), _current_folder())
    sys.argv = [program] + split_command_line(arguments)
    program = os.path.abspath(program)  # before the working folder changes
    # Scripts never wait for typed input, as a child process gets no input either.
    sys.stdin = io.StringIO("")
    sys.stdout, sys.stderr = _open_streams()
    sys.path.insert(0, os.path.dirname(program))
    failure = None
    exit_code = 0
    try:
        if _working_folder:
            os.chdir(_working_folder)
        _run_script_file(program)
    except SystemExit as stop:
        failure = _exit_failure(stop.code)
        _flush(sys.stdout, sys.stderr)
        if failure is not None:
            exit_code = stop.code if isinstance(stop.code, int) else 1
            _collected.add((failure + "\n").encode("utf-8"))
    except BaseException:
        exit_code = 1
        # Straight into the collection: the script may have replaced or closed its streams.
        _flush(sys.stdout, sys.stderr)
        _collected.add(traceback.format_exc().encode("utf-8", "backslashreplace"))
        raise
    finally:
        if os.getpid() != _program_pid:
            _end_forked_copy(exit_code)
        _flush(sys.stdout, sys.stderr)
        sys.argv, sys.stdin, sys.stdout, sys.stderr, sys.path[:], folder = saved
        if folder is not None:
            os.chdir(folder)
    if failure is not None:
        raise ScriptExitError(failure)
    return ""
