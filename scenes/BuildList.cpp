// scene build list
