"""End-to-end test harness: a Wine session, host processes and the probe protocol."""

from .host import Host, quote_command_line, wait_until
from .probe import ProbeError, WindowState
from .session import WINDOW_CLASS, WineSession

__all__ = [
    "Host",
    "ProbeError",
    "WINDOW_CLASS",
    "WindowState",
    "WineSession",
    "quote_command_line",
    "wait_until",
]
