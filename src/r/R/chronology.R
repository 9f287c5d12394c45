# chronology(rwl, method = "robust", ...) is bound here: the mean-value
# chronology of a ring-width data frame, returned in the layout that
# analyse() and analyse_rwl() take. Its export, its NAMESPACE line and its
# Rd page come with it.
