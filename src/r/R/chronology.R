# THE PLACE OF chronology(rwl, method = "robust", ...): the mean-value
# chronology of a ring-width data frame (the cores' indices averaged year
# by year), returned as a ts (or a one-column data frame) that analyse()
# takes. It binds the analysis library's chronology through a compiled
# function .chronology() in src/functions.cpp (marked there), with its
# export in NAMESPACE, its page man/chronology.Rd and its tests against the
# command line's chronology in tests/testthat/.
