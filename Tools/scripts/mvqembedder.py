"""Runs Morvanta's scripts inside the program's embedded interpreter.

The program imports this module once per interpreter start and calls two functions:

MvqGlobalCi_Communicate(command, argument)
    answers the program's commands (see _COMMANDS).
MvqGlobalCi_RunSimScriptFunc(program, arguments)
    runs a script file as if it had been started from a command line, with sys.argv
    taken from the argument text.  Returns a text on success; raises when the script
    raises or exits with a non-zero code, with the traceback kept for
    "GetClearStdOutErr".

Whatever scripts print between two "GetClearStdOutErr" calls is collected here.
"""

import io
import os
import platform
import runpy
import sys
import traceback

_printed = io.StringIO()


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
    _printed.seek(0)
    _printed.truncate()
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
    text = _printed.getvalue()
    _printed.seek(0)
    _printed.truncate()
    return text


def _deinitialize(_argument):
    sys.stdout.flush()
    sys.stderr.flush()
    return "ok"


_COMMANDS = {
    "Initialize": _initialize,
    "AddStuffFromHomeDir": _add_home,
    "AddStuffFromScriptBaseDir": _add_script_base,
    "GetInfo": _info,
    "GetClearStdOutErr": _take_printed,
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


def MvqGlobalCi_RunSimScriptFunc(program, arguments):
    saved = (sys.argv, sys.stdin, sys.stdout, sys.stderr, list(sys.path))
    sys.argv = [program] + split_command_line(arguments)
    # Scripts never wait for typed input, as a child process gets no input either.
    sys.stdin = io.StringIO("")
    sys.stdout = sys.stderr = _printed
    sys.path.insert(0, os.path.dirname(os.path.abspath(program)))
    failure = None
    try:
        runpy.run_path(program, run_name="__main__")
    except SystemExit as stop:
        failure = _exit_failure(stop.code)
        if failure is not None:
            _printed.write(failure + "\n")
    except BaseException:
        traceback.print_exc(file=_printed)
        raise
    finally:
        sys.argv, sys.stdin, sys.stdout, sys.stderr, sys.path[:] = saved
    if failure is not None:
        raise ScriptExitError(failure)
    return ""
