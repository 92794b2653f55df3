"""Wine set up the same way for the tests, the bench and `./dev run`: a temporary folder with a
fresh prefix, an X display (an Xvfb of its own unless one is given) and a kept wineserver.

Import it with the repository's root on the module path:

    from winesession import WineSession
"""

from .session import WineError, WineSession

__all__ = ["WineError", "WineSession"]
