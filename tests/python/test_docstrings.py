"""help() is the documentation: every function's docstring is in numpy's
style and names each of its parameters."""
import pydoc
import re

import varnelo

FUNCTIONS = [varnelo.read, varnelo.analyse, varnelo.analyse_many, varnelo.reconstruct, varnelo.chronology]


def parameters(function):
    """The parameter names of the signature pybind11 puts first."""
    first = function.__doc__.splitlines()[0]
    inside = first[first.index("(") + 1:first.rindex(")")]
    return [p.split(":")[0].strip() for p in inside.split(", ") if p.strip() not in ("*", "")]


def test_every_parameter_is_documented():
    for f in FUNCTIONS:
        text = pydoc.render_doc(f, renderer=pydoc.plaintext)
        for section in ["Parameters\n    ----------", "Returns\n    -------"]:
            assert section in text, (f.__name__, section)
        names = parameters(f)
        assert names, f.__name__
        for name in names:
            # Each parameter has its "name : type" line, or falls under the
            # keyword arguments of analyse.
            documented = re.search(r"^\s*%s : " % name, f.__doc__, re.M) is not None
            assert documented or (f is varnelo.analyse_many and name not in ("series", "dt", "jobs")), \
                (f.__name__, name)


def test_the_precision_of_the_arrays_is_stated():
    assert "float32" in varnelo.analyse.__doc__ and "float64" in varnelo.read.__doc__
    assert "float32" in varnelo.reconstruct.__doc__
    assert "analyse_many" in pydoc.render_doc(varnelo, renderer=pydoc.plaintext)
