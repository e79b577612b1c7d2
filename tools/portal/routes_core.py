"""The portal's own pages: its home page (the product site's root)."""
from portal import page


def register(portal):
    portal.route('GET', '/', lambda request: page('home.html'))
