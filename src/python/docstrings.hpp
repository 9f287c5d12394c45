// The module's documentation, in numpy's docstring style, as help() shows it.
#pragma once

namespace varnelo::python {

// The module's help() text, kept in a raw string so quotes and backslashes need no escaping; the
// summary starts right after R"( so help shows no blank first line. It tells users that analysis
// arrays come back as float32 and times as float64, and that the numbers match the command line's
// with the same settings. A change to the analysis precision or the returned dtypes makes this
// text wrong and needs an edit here too.
inline constexpr const char* moduleDoc = R"(Multitaper spectral analysis of time series, with numpy arrays.

Functions
---------
read
    Every series of a data file (tree-ring, chronology, column, monthly,
    row, Heidelberg and CSV layouts).
analyse
    The multitaper spectrum of one series, its noise background with
    significance levels, the F-test, the reshaped spectrum and the list of
    significant peaks.
analyse_many
    The same for a list of series, on several threads.
reconstruct
    Signals of given frequencies rebuilt in the time domain.

The numbers are those of ``varnelo analyse`` with the same settings: the
analysis computes in 32-bit floating point, and its arrays come back as
numpy float32 arrays; times come back as float64.
)";

// Help for read. The layout argument is one of the listed names, or a number 1 to 7 given as int
// or str. skip is required for the two-columns, columns, monthly and rows layouts and refused for
// every other layout. columns means something different for each layout that takes it. Each
// returned Series has times = first + i dt: with first 1850, dt 1 and three values, times are
// 1850.0, 1851.0 and 1852.0. Failing to open the file raises OSError, while bad answers and
// unreadable content raise ValueError. Each line the reader skipped produces its own UserWarning.
inline constexpr const char* readDoc = R"(Read every series of a data file.

Parameters
----------
path : str, bytes or os.PathLike
    The data file (bytes are decoded as the file system's names are).
layout : str or int, optional
    The file's layout: "auto" (told from the file's content, the default),
    "ring-widths" (decade ring widths), "chronology" (decade indices),
    "single" (one column), "two-columns", "columns" (several columns),
    "monthly" (monthly climate), "rows" (rows read with `format`),
    "heidelberg", "csv", or the format menu's numbers 1 to 7 (as the
    command line's numbers, given as int or str).
skip : int, optional
    Lines to skip above the heading line (layouts two-columns, columns,
    monthly and rows; required there, refused elsewhere).
columns : int, optional
    Columns in the file, the time column included (columns); values per
    line (monthly); columns to read (rows).
filler : str, optional
    The token that marks a missing value (columns).
multiplier : float, optional
    Factor that rescales the values (monthly).
format : str, optional
    Format of a data row, in parentheses (rows).

Returns
-------
list of Series
    In file order. Each has ``name`` (str), ``number`` (place in the file,
    from 1), ``values`` (float32 array, shape (n,)), ``times`` (float64
    array, shape (n,): first + i dt), ``dt`` (float), ``first`` and
    ``last`` (int), and ``refusal`` (str, or None): why the series is not
    to be analysed when the reading lost or misdated some of its values.

Raises
------
OSError
    The file cannot be opened.
ValueError
    A layout or answer that is not accepted, or a file the reader cannot
    read (the message gives the file's line).

Warns
-----
UserWarning
    One per line of the file the reader passed over.
)";

inline constexpr const char* analyseDoc = R"(The multitaper analysis of one series.

Parameters
----------
values : array_like, shape (n,)
    The series, evenly spaced: 3 to 32768 finite numbers. Integers are
    converted; the analysis takes the values as float32. A masked array
    is refused when any value is masked (masked values are not data: fill
    them, or pass the stretch meant).
dt : float, optional
    The spacing of the values in time units (default 1.0).

Every keyword below defaults to None, the command line's default; a value
given is a choice made, as an option given on the command line is, even
when it is the default's (signal="harmonic" with null="red" is refused as
``--signal harmonic --null red`` is).

resolution : float, optional
    Resolution p in multiples of the Rayleigh frequency 1/(n dt): the
    tapers' time-bandwidth product NW, any real number from 1 to below
    n/2, such as 2.5 or 3.5 (None: 2), taken as float32. The bandwidth is
    2W = 2p/(n dt); about 2p - 1 tapers are well concentrated in it, so
    choose tapers <= 2p - 1 (NW = 2.5 with 4 tapers, 3.5 with 6).
tapers : int, optional
    Number of tapers K, 1 to 8 (None: 3).
null : {"red", "white", "local"}, optional
    Null hypothesis: red (AR(1)), white or locally-white noise (None:
    red, or local under the harmonic assumption).
background : {"robust", "raw"}, optional
    Noise background from the median-smoothed spectrum, or the raw one.
fit : {"log", "linear"}, optional
    Misfit of the red-noise fit (red null with robust background only).
signal : {"both", "narrowband", "harmonic"}, optional
    The signals looked for; "harmonic" tests by the F statistic and
    needs null="local" (its default there).
estimate : {"adaptive", "hires"}, optional
    Adaptive weighting or the high-resolution estimate.
normalise : {"none", "n", "dt", "density"}, optional
    The scale of the spectrum: as it is; divided by n squared; multiplied
    by dt squared; or "density", the one-sided power spectral density in
    squared units per cycle per time unit (2 dt/n times the spectrum as
    it is), whose integral from 0 to the Nyquist frequency 0.5/dt is the
    variance: the scale of scipy.signal.periodogram(scaling="density").
    The background, levels and every curve take the same scale.
reshape : {95, 50, 90, 99, 99.5, 99.9, "off"}, optional
    The level of line detection and reshaping, or "off" (None: 95).
band : (float, float) or None, optional
    The frequency band (fmin, fmax) within 0 and 0.5/dt; None for all.
detrend : {"none", "mean", "linear", "negexp", "spline"}, optional
    The curve taken out of the series before its analysis.
spline_length : float or None, optional
    With detrend="spline": the wavelength of 50 % response in time units
    (taken as float32, as the command line reads it); None for two thirds
    of the series' length.
index : {"ratio", "difference"}, optional
    How the series is set against its curve (needs a detrend).
pad : {1, 2, 4, 8} or None, optional
    The transform length in multiples of the unpadded one: a finer grid.
    None (the default) pads until the transform holds at least twice the
    series, where 32768 values allow it; 1 gives the dialogue's grid.
concentrations : {"asymptotic", "exact"}, optional
    The tapers' concentrations used in the estimate.
jackknife : bool, optional
    Delete-one-taper jackknife 95 % limits of the spectrum.
calibrate : int, optional
    Simulated noise series drawn from the null and analysed alike (0, the
    default, for none): the levels' exceedances and each peak's p values.
seed : int, optional
    Seed of the simulated noise (None: 20261212). The noise of a call is
    that of the command line's series 1 of a file with this seed.
reconstruct : {90, 95, 99}, optional
    Rebuild the listed signals at or above this level under the
    minimum-misfit constraint into ``reconstruction`` (None: none).
reconstruct_band : (float, float) or None, optional
    With reconstruct: rebuild only the signals whose frequency lies in
    (fmin, fmax), limits included, in cycles per time unit.

Returns
-------
Analysis
    With M frequencies, the float32 arrays ``frequency``, ``period``
    (1/frequency, inf at 0), ``raw``, ``background``, ``median``,
    ``reshaped``, ``harmonic`` and ``f`` of shape (M,), ``levels`` of
    shape (4, M) (the 50, 90, 95 and 99 % curves) and ``f_levels`` of
    shape (3,) (the 90, 95 and 99 % thresholds of F); an array the run
    did not compute is None (the levels under the harmonic assumption, the
    median without robust estimation, the F-test with one taper). The
    scalars ``rho_data``, ``rho_fit``, ``tau_data``, ``tau_fit``,
    ``mean_raw_level``, ``mean_fit_level`` and ``bandwidth`` (2W);
    ``rho1``, the lag-1 autocorrelation of the analysed values whatever
    the null (``rho_data`` is it under the red-noise null only);
    ``peaks``, a structured array with the fields frequency, period (NaN
    for the trend), period_min and period_max (the periods of the peak's
    resolution band, frequency plus or minus W, half the bandwidth:
    1/(f + W) and 1/(f - W), inf when f <= W), level (99, 95 or 90),
    statistic, trend (bool), reconstructed (bool), p_local and p_family
    (NaN when not calibrated); ``statistic`` ("F" or
    "ratio"); ``messages`` (list of str); ``lower95`` and ``upper95``
    (float32, shape (M,): the jackknife's 95 % limits of ``raw``, None
    without jackknife); ``detrend`` (str: the curve taken out, which may
    be a fallback such as "linear" for "negexp"; None without detrend);
    ``growth_curve`` (dict: "curve" and the fitted parameters in time
    units from the first value, "mean"; "intercept" and "slope"; "a",
    "b" and "k" of a e^(-b t) + k; or the spline's "length" and
    "lambda"; None without detrend); ``growth_values`` (float64, shape
    (n,): the growth curve at each value, None without detrend);
    ``reconstruction`` (float32, shape (n,): the sum of the rebuilt
    signals, which leave out the mean; None without reconstruct).
    With calibrate: ``exceed`` and ``false_peaks``, float64 arrays of
    shape (3,) at 90, 95 and 99 %, and ``family_peaks`` (int: the peaks
    whose p_family is at most 0.05) (None otherwise, and
    ``calibration_reason`` says why when the noise could not be drawn),
    and ``series_exceed99``, the share of the series' own frequencies
    above its 99 % curve, to set beside ``exceed[2]``.

Warns
-----
UserWarning
    More tapers than 2p - 1 (naming the concentrations of the extra
    ones), or null="white" on data whose lag-1 autocorrelation lies
    beyond +-2/sqrt(N).

Raises
------
TypeError
    Values that are not numbers, an argument of the wrong type, or an
    unknown keyword (named in the message).
ValueError
    A series the analysis refuses (too short, constant, not finite,
    not one-dimensional, masked) or a setting out of range, with the
    reason.
KeyboardInterrupt
    Ctrl-C during the call: it stops within a fraction of a second (a
    calibration between two simulated series).

Notes
-----
The analysis runs without the global interpreter lock, so series given
to several Python threads are analysed in parallel.

Examples
--------
>>> import numpy as np, varnelo
>>> t = np.arange(512)
>>> x = np.sin(2 * np.pi * 0.1 * t) + np.random.default_rng(1).normal(size=512)
>>> r = varnelo.analyse(x)
>>> r.peaks["frequency"][r.peaks["level"] == 99]
)";

// Docstring of the Analysis class. It defers to analyse's Returns section, so the attribute list
// is kept in one place. It also states that an Analysis pickles with every attribute, so any
// attribute added to the class must also be carried through pickling.
inline constexpr const char* analysisClassDoc = R"(The analysis of one series, as varnelo.analyse returns it.

Every attribute is read-only and documented below (help(varnelo.Analysis));
the arrays are those described under varnelo.analyse's Returns. An analysis
pickles with all its attributes.
)";

// Help for analyse_many. With errors "raise", the first refused series raises and nothing is
// returned; with "collect", each position holds an Analysis or a false Refused carrying its index
// and reason. With a Dask client, jobs means the threads used per chunk. The text says series i
// draws the noise of the command line's series i + 1, so entry 0 draws the same noise as a lone
// analyse call with the same seed.
inline constexpr const char* analyseManyDoc = R"(The multitaper analysis of several series, on several threads.

Parameters
----------
series : sequence of array_like
    The series, each as the values of `analyse`.
dt : float, optional
    The spacing of the values of every series (default 1.0).
jobs : int or None, optional
    Series analysed at the same time; None for one per processor.
errors : {"raise", "collect"}, optional
    "raise" (the default): a refused series raises ValueError naming its
    place and nothing is returned. "collect": every series has its entry,
    a refused one a `Refused` (false in a test, with ``index`` and
    ``reason``).
client : distributed.Client or None, optional
    A Dask client: the series are analysed on its cluster's workers, in
    chunks of consecutive series (eight per worker thread), each worker
    importing this module; the results are those of a local run with
    jobs=1, bit for bit. With a client, jobs is the threads of each
    chunk on its worker (default 1).
**settings
    The keyword arguments of `analyse`, the same for every series.

Returns
-------
list of Analysis (or Refused)
    In the order of `series`. With calibrate, series i draws the noise
    of the command line's series i + 1 of a file, wherever it runs.

Raises
------
TypeError, ValueError, KeyboardInterrupt
    As `analyse`; a refused series names its place in the list.
)";

// Help for reconstruct. Each frequency must lie above 0 and at most at 0.5/dt; with dt 0.25 the
// limit is 2.0. A frequency below the bandwidth 2W is rebuilt as the trend. A signal that cannot
// be rebuilt keeps a zero row in components, a false in rebuilt and a non-empty reason. sum adds
// the components in the given order, which matters for exact float32 results. Like analyse, the
// rebuilt signals leave out the series' mean.
inline constexpr const char* reconstructDoc = R"(Signals of given frequencies rebuilt in the time domain.

Each frequency is rebuilt from the series' eigencoefficients on a fine
grid with a slowly varying complex envelope; a frequency below the
bandwidth 2W is the trend.

Parameters
----------
values : array_like, shape (n,)
    The series: 3 to 32768 finite numbers, taken as float32.
frequencies : array_like, shape (s,)
    The frequencies to rebuild, in cycles per time unit (for instance
    ``result.peaks["frequency"]``), taken as float32, each above 0 and at
    most the Nyquist frequency 0.5/dt.
dt : float, optional
    The spacing of the values (default 1.0).
constraint : {"misfit", "norm", "slope", "roughness"}, optional
    The envelope: the minimum-misfit blend of the three constraints (the
    default), or one constraint alone.
resolution : float, optional
    Resolution p, any real number as for `analyse` (None: 2).
tapers : int, optional
    Number of tapers K, as for `analyse` (None: 3).

Returns
-------
Reconstruction
    ``sum`` (float32, shape (n,)): the rebuilt signals added in the order
    given; ``components`` (float32, shape (s, n)): each signal, zero where
    it could not be rebuilt; ``rebuilt`` (bool, shape (s,)); ``reasons``
    (list of str, empty where rebuilt). The signals leave out the series'
    mean.

Raises
------
TypeError, ValueError
    As `analyse`.
)";

inline constexpr const char* chronologyDoc = R"(The site chronology of annual series.

Each year's mean, or Tukey's biweight robust mean, of the series that hold
it, after each series is detrended (and, with prewhiten, replaced by the
residuals of its autoregressive fit). The biweight is one step from the
median M: u = (x - M) / (9 MAD + 1e-6) with MAD the unscaled median
absolute deviation median |x - M|, weights (1 - u^2)^2 for |u| <= 1 and 0
beyond. The chronology keeps the longest run of years with at least
min_depth series.

Parameters
----------
series : list
    varnelo.Series one year apart (as varnelo.read gives them), or pairs
    (first year, values); the values are taken as float32.
method : {"robust", "mean"}, optional
    The biweight robust mean (the default) or the arithmetic mean.
min_depth : int, optional
    The least number of series in a year of the chronology (default 3).
detrend : {"mean", "linear", "negexp", "spline"}, optional
    The growth curve taken out of each series first, as for `analyse`
    (None: the values as they are, for series that are indices already).
spline_length : float, optional
    As for `analyse`.
index : {"ratio", "difference"}, optional
    As for `analyse`.
prewhiten : bool, optional
    Residual chronology: each series replaced by mean + the residuals of
    its Yule-Walker autoregressive fit, the order chosen by AIC up to
    floor(10 log10 n), before the averaging (the first `order` years of a
    series have no residual).

Returns
-------
Chronology
    ``years`` (int32), ``values`` (float32) and ``depth`` (int32), shape
    (n,); ``rbar``: the mean Pearson correlation of every pair of series
    over the years both hold (pairs sharing fewer than 30 years left out),
    of the series as averaged; ``eps`` = n rbar / (1 + (n - 1) rbar) with n
    the mean sample depth ``mean_depth``; ``pairs``, ``series_used``,
    ``ar_orders`` (with prewhiten), ``how`` (in words).

Raises
------
TypeError
    An argument of the wrong type.
ValueError
    A refused series or one not one year apart, a value not finite, an
    unknown word, or no year with min_depth series.
)";

}  // namespace varnelo::python
