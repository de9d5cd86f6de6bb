% The main demo: the typical road, then a boundary-value problem.
road
printf ("\n");
slab_first_order
