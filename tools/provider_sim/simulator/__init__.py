"""A stand-in for the provider's MMSService web service and the operator's portal.

Everything here is written on the Python standard library alone and shares nothing with the
suite's own client, so that a mistake in one cannot hide the same mistake in the other.
"""
